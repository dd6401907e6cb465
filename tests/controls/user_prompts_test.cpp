/*
 * Checks the conversion of pipe-separated file filters to Qt's form and the scripted prompts that
 * answer for a user in tests. A ScopedPrompts object installs the scripted set, code under test
 * reaches it through CurrentPrompts(), and the answers come from queues while each request is
 * recorded.
 */
#include "user_prompts.h"

#include <gtest/gtest.h>

#include <QDialog>

#include "scripted_user_prompts.h"

namespace qmx {
namespace {

// Filters come as description and pattern pairs. A description already naming its pattern stays as
// it is; otherwise the pattern is appended, with semicolons turned into blanks and *.* into *.
TEST(FilterToQtTest, PipeFiltersBecomeQtFilters) {
    EXPECT_EQ(FilterToQt("QMX40XX config file(*.kovi)|*.kovi|Text Document file(*.txt)|*.txt|"
                         "*.*|*.*||"),
              "QMX40XX config file(*.kovi);;Text Document file(*.txt);;*.* (*)");
    EXPECT_EQ(FilterToQt("Pictures|*.png;*.bmp||"), "Pictures (*.png *.bmp)");
    EXPECT_EQ(FilterToQt(""), "");
}

TEST(ScriptedPromptsTest, AnswersFromQueuesAndRecordsEveryPrompt) {
    ScriptedUserPrompts prompts;
    // Declared after the prompts, so it is destroyed first and uninstalls them while they still
    // exist.
    ScopedPrompts scoped(prompts);
    prompts.QueueMessageAnswer(PromptAnswer::No);
    prompts.QueueFileName("/tmp/a.kovi");
    prompts.QueueColor(0x00FF00);

    IUserPrompts& current = CurrentPrompts();
    EXPECT_EQ(current.ShowMessage("Sure?", "Q", PromptIcon::Question, PromptButtons::YesNo),
              PromptAnswer::No);
    // The single queued answer is used up, so this falls back to Ok; likewise an empty file queue
    // gives an empty name and an empty colour queue gives nullopt.
    EXPECT_EQ(current.ShowMessage("Done", "Info", PromptIcon::Information), PromptAnswer::Ok);
    EXPECT_EQ(current.GetSaveFileName({"Save", "x.kovi", "K (*.kovi)", "kovi", true}),
              "/tmp/a.kovi");
    EXPECT_EQ(current.GetOpenFileName({}), "");
    EXPECT_EQ(current.ChooseColor(0x0000FF), std::optional<std::uint32_t>(0x00FF00));
    EXPECT_EQ(current.ChooseColor(0x0000FF), std::nullopt);

    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Messages()[1].text, "Done");
    EXPECT_EQ(prompts.Messages()[1].caption, "Info");
    ASSERT_EQ(prompts.FileRequests().size(), 2u);
    EXPECT_TRUE(prompts.FileRequests()[0].save);
    EXPECT_EQ(prompts.FileRequests()[0].request.defaultSuffix, "kovi");
}

TEST(ScriptedPromptsTest, ModalRunsGoThroughTheDialogsOwnAcceptAndReject) {
    struct CountingDialog : QDialog {
        int accepts = 0;
        void accept() override {
            ++accepts;
            QDialog::accept();
        }
    };
    ScriptedUserPrompts prompts;
    ScopedPrompts scoped(prompts);
    CountingDialog dialog;
    // Without a handler a modal run counts as cancelled, yet it still adds to ModalRuns().
    EXPECT_EQ(CurrentPrompts().RunModal(dialog), QDialog::Rejected);
    prompts.SetModalHandler([](QDialog&) { return int(QDialog::Accepted); });
    EXPECT_EQ(CurrentPrompts().RunModal(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.accepts, 1);
    EXPECT_EQ(prompts.ModalRuns(), 2);
}

TEST(ScriptedPromptsTest, ScopeRestoresThePreviousPrompts) {
    EXPECT_EQ(InstalledPrompts(), nullptr);
    {
        ScriptedUserPrompts prompts;
        ScopedPrompts scoped(prompts);
        EXPECT_EQ(&CurrentPrompts(), &prompts);
    }
    EXPECT_EQ(InstalledPrompts(), nullptr);
}

}  // namespace
}  // namespace qmx
