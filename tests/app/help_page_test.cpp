// F1 opens the guide: the README's tour, with a section for each part of the tool a new user
// looks for, and every picture it names built in.
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "app_fixture.h"
#include "help_window.h"

namespace qmx::test {
namespace {

using HelpPage = AppTest;

// Section title -> the text up to the next title.
std::map<QString, QString> Sections(const QTextDocument& document) {
    std::map<QString, QString> sections;
    QString title;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0)
            title = block.text();
        else if (!title.isEmpty())
            sections[title] += block.text() + QLatin1Char('\n');
    }
    return sections;
}

TEST_F(HelpPage, F1OpensTheGuideWithASectionForEachPartOfTheTool) {
    PwmGrid().setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&PwmGrid(), Qt::Key_F1);
    auto* window = form->findChild<QDialog*>(QLatin1String(kHelpWindowName));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    auto* text = window->findChild<QTextBrowser*>();
    ASSERT_NE(text, nullptr);
    const auto sections = Sections(*text->document());
    QStringList titles;
    for (const auto& [title, body] : sections)
        titles << title;
    for (const char* wanted : {"A short tour", "Frame timeline", "Generators", "Playback",
                               "Several boards", "Drawing tools", "Keyboard"}) {
        EXPECT_TRUE(sections.contains(QString::fromLatin1(wanted)))
            << wanted << " is missing; sections: " << titles.join(" | ").toStdString();
    }
    // Which play key starts where.
    const QString playback = sections.contains("Playback") ? sections.at("Playback") : QString();
    EXPECT_TRUE(playback.contains("Play from current frame") && playback.contains("Shift+Space") &&
                playback.contains("start at frame 1"))
        << playback.toStdString();
}

TEST_F(HelpPage, EveryPictureTheGuideNamesIsBuiltIn) {
    static const QRegularExpression picture(QStringLiteral("\\]\\(([^)#:]+\\.png)\\)"));
    int pictures = 0;
    for (const auto& match : picture.globalMatch(HelpMarkdown())) {
        ++pictures;
        EXPECT_TRUE(QFile::exists(":/help/" + match.captured(1)))
            << match.captured(1).toStdString();
    }
    EXPECT_GT(pictures, 0);
}

}  // namespace
}  // namespace qmx::test
