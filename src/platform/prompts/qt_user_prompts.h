// The prompts shown to a person: QMessageBox, QFileDialog, QColorDialog and QDialog::exec.
#pragma once

#include <QPointer>

#include "user_prompts.h"

namespace qmx {

class QtUserPrompts : public IUserPrompts {
public:
    // The window the prompts are centred on and modal to; none by default.
    void SetParentWindow(QWidget* parent) { parent_ = parent; }

    PromptAnswer ShowMessage(const QString& text, const QString& caption, PromptIcon icon,
                             PromptButtons buttons) override;
    QString GetOpenFileName(const FileDialogRequest& request) override;
    QString GetSaveFileName(const FileDialogRequest& request) override;
    std::optional<std::uint32_t> ChooseColor(std::uint32_t initial) override;
    int RunModal(QDialog& dialog) override;

    // The process's real prompts, used when no others are installed.
    static QtUserPrompts& Instance();

private:
    QString RunFileDialog(const FileDialogRequest& request, bool save);

    QPointer<QWidget> parent_;
};

}  // namespace qmx
