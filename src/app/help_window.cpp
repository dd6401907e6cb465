/*
 * Shows the marked part of the built-in README in a window that is created once per owner and then
 * reused. HelpMarkdown cuts the text out, the text browser lays it out, and FitPictures then
 * shrinks wide screenshots in the finished document. Closing the window hides it, and the next
 * request finds it again by its object name.
 */
#include "help_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QVBoxLayout>

namespace qmx {

namespace {

// The README and the screenshots it shows, under the same relative paths as in the source tree.
constexpr const char* kHelpRoot = ":/help";
constexpr const char* kReadme = ":/help/README.md";
// Screenshots wider than this are shown smaller, so the text never needs a sideways scroll bar.
constexpr int kMaxPictureWidth = 640;

// Pictures sit in the document as fragments with an image format; ordinary text gives an invalid
// one and is skipped.
void FitPictures(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QTextImageFormat picture = fragment.fragment().charFormat().toImageFormat();
            if (!picture.isValid())
                continue;
            // Loaded just to learn its real size. A picture that can't be loaded keeps its format.
            const QImage image(QLatin1String(kHelpRoot) + QLatin1Char('/') + picture.name());
            if (image.isNull() || image.width() <= kMaxPictureWidth)
                continue;
            picture.setWidth(kMaxPictureWidth);
            // Keeps the proportions: 1280 x 800 becomes 640 x 400. Multiplying before dividing
            // avoids losing the ratio to whole-number division.
            picture.setHeight(image.height() * kMaxPictureWidth / image.width());
            // A format is applied to a selection, so the cursor first spans exactly this fragment.
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.fragment().position());
            cursor.setPosition(fragment.fragment().position() + fragment.fragment().length(),
                               QTextCursor::KeepAnchor);
            cursor.setCharFormat(picture);
        }
    }
}

}  // namespace

// A reader always gets some text: a short notice when the resource can't be opened, the whole
// README when the marks aren't usable.
QString HelpMarkdown() {
    QFile file{QString::fromLatin1(kReadme)};
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("# Help\n\nThe guide is missing from this build.\n");
    const QString text = QString::fromUtf8(file.readAll());
    // The marks are HTML comments, invisible wherever the README is shown.
    const qsizetype begins = text.indexOf(QLatin1String("<!-- help begins"));
    const qsizetype ends = text.indexOf(QLatin1String("<!-- help ends"));
    // indexOf gives -1 for a missing mark, so the second test also catches a missing end mark,
    // besides marks in the wrong order.
    if (begins < 0 || ends < begins)
        return text;
    // The text starts on the line after the begin mark, so the rest of that comment is left out.
    // With the line break at 120 and the end mark at 500, characters 121 to 499 are returned.
    const qsizetype from = text.indexOf(QLatin1Char('\n'), begins) + 1;
    return text.mid(from, ends - from);
}

QDialog* ShowHelpWindow(QWidget* owner) {
    auto* window = owner->findChild<QDialog*>(QLatin1String(kHelpWindowName));
    if (window == nullptr) {
        // The owner deletes the window. As it isn't set to delete itself on closing, it survives
        // until then and its text is loaded once.
        window = new QDialog(owner);
        window->setObjectName(QLatin1String(kHelpWindowName));
        window->setWindowTitle(QStringLiteral("QMX40XX Help"));
        window->setModal(false);
        auto* text = new QTextBrowser(window);
        text->setObjectName(QStringLiteral("helpText"));
        // Pictures are named relative to the README.
        text->setSearchPaths({QLatin1String(kHelpRoot)});
        text->setOpenExternalLinks(true);
        // The search path must be set before this, so the pictures can be found, and FitPictures
        // must come after it, as it works on the loaded document.
        text->setMarkdown(HelpMarkdown());
        FitPictures(*text->document());
        text->setAccessibleName(QStringLiteral("Help text"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
        QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(text);
        layout->addWidget(buttons);
        window->resize(760, 640);
    }
    // Runs for a new and an existing window alike, so one that is hidden or behind others comes to
    // the front.
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace qmx
