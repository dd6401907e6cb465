/*
 * Shows each prompt as a modal Qt dialog and translates between the prompt types and Qt's own.
 * Message boxes pass through the mapping helpers on the way in and out, and both file prompts
 * share one routine steered by its save flag. The calls return only after the dialog closes, but
 * its nested event loop keeps delivering events, so other slots can run meanwhile.
 */
#include "qt_user_prompts.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QWindow>

namespace qmx {

namespace {

QMessageBox::Icon ToQtIcon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Warning:
            return QMessageBox::Warning;
        case PromptIcon::Error:
            return QMessageBox::Critical;
        case PromptIcon::Question:
            return QMessageBox::Question;
        case PromptIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case PromptButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case PromptButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case PromptButtons::SaveDiscardCancel:
            return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
        case PromptButtons::Ok:
            break;
    }
    return QMessageBox::Ok;
}

// Folds Save into Yes and Discard into No; Cancel and any button not listed come back as Cancel.
PromptAnswer FromQtButton(int button) {
    switch (button) {
        case QMessageBox::Ok:
            return PromptAnswer::Ok;
        case QMessageBox::Yes:
        case QMessageBox::Save:
            return PromptAnswer::Yes;
        case QMessageBox::No:
        case QMessageBox::Discard:
            return PromptAnswer::No;
        default:
            return PromptAnswer::Cancel;
    }
}

}  // namespace

QtUserPrompts& QtUserPrompts::Instance() {
    static QtUserPrompts prompts;
    return prompts;
}

PromptAnswer QtUserPrompts::ShowMessage(const QString& text, const QString& caption,
                                        PromptIcon icon, PromptButtons buttons) {
    // parent_ is a QPointer, so it reads as null once that window is destroyed and the box then
    // has no parent.
    QMessageBox box(ToQtIcon(icon), caption, text, ToQtButtons(buttons), parent_);
    return FromQtButton(box.exec());
}

QString QtUserPrompts::GetOpenFileName(const FileDialogRequest& request) {
    return RunFileDialog(request, false);
}

QString QtUserPrompts::GetSaveFileName(const FileDialogRequest& request) {
    return RunFileDialog(request, true);
}

QString QtUserPrompts::RunFileDialog(const FileDialogRequest& request, bool save) {
    QFileDialog dialog(parent_, request.caption);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile accepts a name that does not exist yet, which saving needs.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Splitting an empty string would still yield one empty filter, so the dialog's default is
    // left alone.
    if (!request.filter.isEmpty()) {
        dialog.setNameFilters(request.filter.split(";;"));
    }
    dialog.setDefaultSuffix(request.defaultSuffix);
    // The Qt option is the negative of the request's flag.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.initialName.isEmpty()) {
        dialog.selectFile(request.initialName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().first();
}

std::optional<std::uint32_t> QtUserPrompts::ChooseColor(std::uint32_t initial) {
    // Red is the lowest byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The top byte is
    // ignored and returns as zero.
    const QColor start(static_cast<int>(initial & 0xFF), static_cast<int>((initial >> 8) & 0xFF),
                       static_cast<int>((initial >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(start, parent_);
    // Cancelling yields an invalid QColor, so black remains a choice distinct from no choice.
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(chosen.red()) |
           (static_cast<std::uint32_t>(chosen.green()) << 8) |
           (static_cast<std::uint32_t>(chosen.blue()) << 16);
}

int QtUserPrompts::RunModal(QDialog& dialog) {
    return dialog.exec();
}

}  // namespace qmx
