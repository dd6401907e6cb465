// Prompts for tests: answers come from queues filled beforehand, modal dialogs are run by a
// function the test provides, and every prompt is recorded.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "user_prompts.h"

namespace qmx {

class ScriptedUserPrompts : public IUserPrompts {
public:
    struct Message {
        QString text;
        QString caption;
        PromptIcon icon;
        PromptButtons buttons;
    };
    struct FileRequest {
        FileDialogRequest request;
        bool save;
    };

    // Answers are taken first in, first out; with none queued a message box answers Ok (Cancel
    // when it has no Ok), a file dialog is cancelled and the colour dialog is cancelled. The
    // question about unsaved frames (Save, Discard, Cancel) answers Discard, so a test that is not
    // about it loads and closes as it did before the question was asked.
    void QueueMessageAnswer(PromptAnswer answer) { messageAnswers_.push_back(answer); }
    void QueueFileName(const QString& path) { fileNames_.push_back(path); }
    void QueueColor(std::optional<std::uint32_t> color) { colors_.push_back(color); }
    // Called for every RunModal with the dialog, whose controls it may set; it may press OK or
    // Cancel itself (accept(), reject()) or just return QDialog::Accepted or Rejected, which then
    // runs the dialog's accept() or reject(). Without a handler, dialogs are rejected.
    void SetModalHandler(std::function<int(QDialog&)> handler) {
        modalHandler_ = std::move(handler);
    }

    const std::vector<Message>& Messages() const { return messages_; }
    const std::vector<FileRequest>& FileRequests() const { return fileRequests_; }
    const std::vector<std::uint32_t>& ColorRequests() const { return colorRequests_; }
    int ModalRuns() const { return modalRuns_; }

    PromptAnswer ShowMessage(const QString& text, const QString& caption, PromptIcon icon,
                             PromptButtons buttons) override;
    QString GetOpenFileName(const FileDialogRequest& request) override;
    QString GetSaveFileName(const FileDialogRequest& request) override;
    std::optional<std::uint32_t> ChooseColor(std::uint32_t initial) override;
    int RunModal(QDialog& dialog) override;

private:
    QString NextFileName();

    std::deque<PromptAnswer> messageAnswers_;
    std::deque<QString> fileNames_;
    std::deque<std::optional<std::uint32_t>> colors_;
    std::function<int(QDialog&)> modalHandler_;
    std::vector<Message> messages_;
    std::vector<FileRequest> fileRequests_;
    std::vector<std::uint32_t> colorRequests_;
    int modalRuns_ = 0;
};

// Installs the given prompts for the lifetime of this object, then restores the previous ones.
class ScopedPrompts {
public:
    explicit ScopedPrompts(IUserPrompts& prompts);
    ~ScopedPrompts();
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;

private:
    IUserPrompts* previous_;
};

}  // namespace qmx
