/*
 * Records each prompt, then answers it at once from a queue, a default or the modal handler, so no
 * event loop is started here. A queued answer is used up by the prompt that takes it, so tests
 * must queue answers in the order the prompts will appear.
 */
#include "scripted_user_prompts.h"

#include <QDialog>

namespace qmx {

PromptAnswer ScriptedUserPrompts::ShowMessage(const QString& text, const QString& caption,
                                              PromptIcon icon, PromptButtons buttons) {
    messages_.push_back(Message{text, caption, icon, buttons});
    // A queued answer is returned as is, without checking that the box offers such a button.
    if (!messageAnswers_.empty()) {
        const PromptAnswer answer = messageAnswers_.front();
        messageAnswers_.pop_front();
        return answer;
    }
    if (buttons == PromptButtons::SaveDiscardCancel)
        return PromptAnswer::No;
    const bool hasOk = buttons == PromptButtons::Ok || buttons == PromptButtons::OkCancel;
    return hasOk ? PromptAnswer::Ok : PromptAnswer::Cancel;
}

QString ScriptedUserPrompts::NextFileName() {
    if (fileNames_.empty()) {
        return QString();
    }
    QString path = fileNames_.front();
    fileNames_.pop_front();
    return path;
}

QString ScriptedUserPrompts::GetOpenFileName(const FileDialogRequest& request) {
    fileRequests_.push_back(FileRequest{request, false});
    return NextFileName();
}

QString ScriptedUserPrompts::GetSaveFileName(const FileDialogRequest& request) {
    fileRequests_.push_back(FileRequest{request, true});
    return NextFileName();
}

std::optional<std::uint32_t> ScriptedUserPrompts::ChooseColor(std::uint32_t initial) {
    colorRequests_.push_back(initial);
    if (colors_.empty()) {
        return std::nullopt;
    }
    // A queued nullopt scripts a cancel at this point in the sequence.
    const std::optional<std::uint32_t> color = colors_.front();
    colors_.pop_front();
    return color;
}

int ScriptedUserPrompts::RunModal(QDialog& dialog) {
    ++modalRuns_;
    // -1 is neither Accepted (1) nor Rejected (0), so it shows afterwards whether the handler
    // finished the dialog itself.
    dialog.setResult(-1);
    const int answer = modalHandler_ ? modalHandler_(dialog) : QDialog::Rejected;
    // A handler that only names its answer gets it as if OK or Cancel had been pressed, so the
    // dialog's own accept or reject handling runs.
    if (dialog.result() == -1) {
        if (answer == QDialog::Accepted) {
            dialog.accept();
        } else {
            dialog.reject();
        }
    }
    return dialog.result();
}

// Keeps the installed pointer, which may be null for the real dialogs; nested scopes must end in
// reverse order.
ScopedPrompts::ScopedPrompts(IUserPrompts& prompts) : previous_(InstalledPrompts()) {
    SetCurrentPrompts(&prompts);
}

ScopedPrompts::~ScopedPrompts() {
    SetCurrentPrompts(previous_);
}

}  // namespace qmx
