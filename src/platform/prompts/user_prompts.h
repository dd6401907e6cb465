// The user prompts: message boxes, file and colour dialogs and modal dialog runs go through one
// process-wide object, so that tests can answer them without a person at the screen.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

class QDialog;

namespace qmx {

enum class PromptIcon { None, Information, Warning, Error, Question };
// SaveDiscardCancel shows Save, Discard and Cancel, answered as Yes, No and Cancel.
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, SaveDiscardCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

struct FileDialogRequest {
    QString caption;
    QString initialName;
    QString filter;         // Qt form: "Text (*.txt);;All files (*)"
    QString defaultSuffix;  // without the dot; appended when the user types no suffix
    bool confirmOverwrite = true;
};

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;

    virtual PromptAnswer ShowMessage(const QString& text, const QString& caption, PromptIcon icon,
                                     PromptButtons buttons = PromptButtons::Ok) = 0;
    // The chosen path, or an empty string when the user cancelled.
    virtual QString GetOpenFileName(const FileDialogRequest& request) = 0;
    virtual QString GetSaveFileName(const FileDialogRequest& request) = 0;
    // Colours are 0x00BBGGRR; nothing when the user cancelled.
    virtual std::optional<std::uint32_t> ChooseColor(std::uint32_t initial) = 0;
    // Runs the dialog modally; QDialog::Accepted or QDialog::Rejected.
    virtual int RunModal(QDialog& dialog) = 0;
};

// The prompts in use: the real dialogs unless a test installed others.
IUserPrompts& CurrentPrompts();
// Installs prompts (not owned; they must outlive their use); nullptr returns to the real dialogs.
void SetCurrentPrompts(IUserPrompts* prompts);
// The prompts installed with SetCurrentPrompts, or nullptr while the real dialogs are in use.
IUserPrompts* InstalledPrompts();

// Turns a filter written as "Description|patterns|...||" (patterns separated by ';') into the Qt
// form "Description (patterns);;...". "*.*" stands for every file and becomes "*".
QString FilterToQt(const QString& pipeFilter);

}  // namespace qmx
