// The tool as screen readers and test scripts see it, in-process through QAccessible: every control
// that can take the focus or be clicked has a name, no name is used twice on one page, every
// drop-down list is named by its current item and labelled by its label, the LED grids are tables
// of cells and the navigation bar's items are buttons that can be pressed. The lists are also read
// from outside the process, through AT-SPI, as a screen reader reads them.
#include <QAccessible>
#include <QDialog>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <vector>

#include "abms_form.h"
#include "abms_setting.h"
#include "app_fixture.h"
#include "audio_control.h"
#include "color_label.h"
#include "frame_range_dialog.h"
#include "search_bar.h"

namespace qmx::test {
namespace {

struct Control {
    QString name;
    QString where;
};

// The texts of the labels a control is labelled by (a group box around it is no label of its own).
QStringList LabelsOf(QAccessibleInterface* node) {
    QStringList labels;
    for (const auto& [label, relation] : node->relations(QAccessible::Label)) {
        if (label->role() == QAccessible::StaticText)
            labels << label->text(QAccessible::Name);
    }
    return labels;
}

// A list reads as its current item and is labelled by its label.
void ExpectListNamedByItemAndLabelled(QAccessibleInterface* list, const QString& where) {
    auto* combo = qobject_cast<QComboBox*>(list->object());
    ASSERT_NE(combo, nullptr) << where.toStdString();
    EXPECT_EQ(list->text(QAccessible::Name), combo->currentText()) << where.toStdString();
    const QStringList labels = LabelsOf(list);
    EXPECT_FALSE(labels.isEmpty() || labels.first().trimmed().isEmpty())
        << "no label: " << where.toStdString();
}

// Something a user can focus or click, as opposed to text, groups and containers.
bool IsControl(QAccessibleInterface* node) {
    if (node->state().focusable)
        return true;
    switch (node->role()) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::Slider:
        case QAccessible::SpinBox:
        case QAccessible::EditableText:
        case QAccessible::PageTab:
        case QAccessible::MenuItem:
        case QAccessible::Table:
            return true;
        default:
            break;
    }
    if (QAccessibleActionInterface* actions = node->actionInterface()) {
        const QStringList names = actions->actionNames();
        for (const QString& clickLike :
             {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction(),
              QAccessibleActionInterface::showMenuAction()}) {
            if (names.contains(clickLike))
                return true;
        }
    }
    return false;
}

QString Describe(QAccessibleInterface* node) {
    QObject* object = node->object();
    const QString kind = object != nullptr ? QString::fromLatin1(object->metaObject()->className())
                                           : QStringLiteral("role %1").arg(int(node->role()));
    return kind + QStringLiteral(" \"") + node->text(QAccessible::Value) + QLatin1Char('"');
}

// The visible controls under node, leaving out the subtrees of the widgets in skipped.
void Collect(QAccessibleInterface* node, const QSet<QObject*>& skipped,
             std::vector<Control>& controls, int depth = 0) {
    ASSERT_LT(depth, 64) << "tree too deep: a child names an ancestor";
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child == nullptr || !child->isValid() || child->state().invisible)
            continue;
        if (child->object() != nullptr && skipped.contains(child->object()))
            continue;
        // A tab bar reads as its current tab: that tab is the same control, not a second one.
        const bool sameAsParent = IsControl(node) && child->role() == QAccessible::PageTab &&
                                  child->text(QAccessible::Name) == node->text(QAccessible::Name);
        // A list's name is its item, which another list may show too: its label names it.
        if (child->role() == QAccessible::ComboBox) {
            ExpectListNamedByItemAndLabelled(child, Describe(child));
            continue;
        }
        if (IsControl(child) && !sameAsParent)
            controls.push_back({child->text(QAccessible::Name), Describe(child)});
        // A table's cells belong to the table, which is the control.
        if (child->role() != QAccessible::Table)
            Collect(child, skipped, controls, depth + 1);
    }
}

void ExpectNamedOnce(QWidget* root, const QSet<QObject*>& skipped, const char* scope) {
    SCOPED_TRACE(scope);
    std::vector<Control> controls;
    Collect(QAccessible::queryAccessibleInterface(root), skipped, controls);
    EXPECT_FALSE(controls.empty());
    QHash<QString, QStringList> byName;
    for (const Control& control : controls) {
        EXPECT_FALSE(control.name.trimmed().isEmpty())
            << "no name: " << control.where.toStdString();
        if (!control.name.trimmed().isEmpty())
            byName[control.name] << control.where;
    }
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        EXPECT_EQ(it.value().size(), 1) << "\"" << it.key().toStdString()
                                        << "\" names: " << it.value().join(", ").toStdString();
    }
}

QString NameOf(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

TEST_F(AppTest, MainWindowAndEveryPageNameEachControlOnce) {
    form->show();
    const QSet<QObject*> pages{form->PwmPage(), form->AbmPage(), form->AudioPage()};
    ExpectNamedOnce(form.get(), pages, "main window");
    ExpectNamedOnce(form->PwmPage(), {}, "PWM page");
    form->Tabs()->setCurrentIndex(1);
    ExpectNamedOnce(form->AbmPage(), {}, "ABM page");
    form->ChipSelector()->setCurrentIndex(4);
    form->OnChipChanged();
    form->Tabs()->setCurrentIndex(1);
    ExpectNamedOnce(form->AudioPage(), {}, "audio page");

    // Lists are named by their current item and labelled by their labels.
    QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(form->ChipSelector());
    EXPECT_EQ(chip->text(QAccessible::Name), "4021");
    EXPECT_EQ(LabelsOf(chip), QStringList{"LED Arragement :"});
    QAccessibleInterface* abmList =
        QAccessible::queryAccessibleInterface(form->AbmPage()->findChildren<QComboBox*>().first());
    EXPECT_EQ(abmList->text(QAccessible::Name),
              form->AbmPage()->findChildren<QComboBox*>().first()->currentText());
    EXPECT_EQ(LabelsOf(abmList).value(0).left(4), "ABM ");
    EXPECT_EQ(NameOf(form->AbmPage()->ColorLabel(1)), "ABM 2 Color");
}

TEST_F(AppTest, DialogsNameEachControlOnce) {
    form->show();
    CDlgSetting& setting = CDlgSetting::Instance();
    setting.show();
    ExpectNamedOnce(&setting, {}, "LED Setting");
    setting.hide();

    CABMSSetting abms(form.get());
    abms.show();
    ExpectNamedOnce(&abms, {}, "ABMS Setting");
    CFrameRangeDialog range(QStringLiteral("Clear frames"), QString(), 1, 400, form.get());
    range.show();
    ExpectNamedOnce(&range, {}, "frame range");
    CFrameRangeDialog count(QStringLiteral("Export"), QString(), 400, form.get());
    count.show();
    ExpectNamedOnce(&count, {}, "frame count");

    bool aboutSeen = false;
    prompts.SetModalHandler([&](QDialog& about) {
        about.show();
        ExpectNamedOnce(&about, {}, "About");
        aboutSeen = true;
        return int(QDialog::Rejected);
    });
    form->OnAbout();
    EXPECT_TRUE(aboutSeen);
}

TEST_F(AppTest, LedGridsAreTablesOfCellsWithTheirValuesAndSelection) {
    form->show();
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(&PwmGrid());
    ASSERT_EQ(grid->role(), QAccessible::Table);
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 12);
    EXPECT_EQ(table->columnCount(), 16);
    EXPECT_EQ(grid->childCount(), 192);

    PwmGrid().GetRow(1).GetCell(2).SetColor(ValueToColor(77));
    QAccessibleInterface* cell = table->cellAt(1, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), "77");
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 1);
    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), 2);
    EXPECT_EQ(grid->indexOfChild(cell), 16 + 2);
    EXPECT_EQ(table->cellAt(0, 0)->text(QAccessible::Name), "0");

    // While the LED Setting dialog asks for the value, the dragged cells read as selected.
    int selectedInDialog = -1;
    bool cornerSelected = false;
    prompts.SetModalHandler([&](QDialog&) {
        selectedInDialog = table->selectedCellCount();
        cornerSelected = table->cellAt(2, 3)->state().selected;
        return int(QDialog::Rejected);
    });
    QTest::mousePress(&PwmGrid(), Qt::LeftButton, {}, QPoint(31, 31));
    QTest::mouseMove(&PwmGrid(), QPoint(90, 70));
    QTest::mouseRelease(&PwmGrid(), Qt::LeftButton, {}, QPoint(90, 70));
    EXPECT_EQ(selectedInDialog, 3 * 2);  // columns 1 to 3, rows 1 and 2
    EXPECT_TRUE(cornerSelected);
    EXPECT_EQ(table->selectedCellCount(), 0);
    EXPECT_FALSE(table->cellAt(2, 3)->state().selected);

    // A smaller matrix has fewer cells; the ABM grid's cells read as their modes.
    form->ChipSelector()->setCurrentIndex(1);
    form->OnChipChanged();
    EXPECT_EQ(table->rowCount(), 12);
    EXPECT_EQ(table->columnCount(), 8);
    EXPECT_EQ(table->cellAt(0, 8), nullptr);
    CColorGrid& abmGrid = *form->AbmPage()->Grid();
    abmGrid.GetRow(0).GetCell(1).SetColor(form->AbmPage()->ColorLabel(2)->GetColor());
    QAccessibleTableInterface* abmTable =
        QAccessible::queryAccessibleInterface(&abmGrid)->tableInterface();
    EXPECT_EQ(abmTable->cellAt(0, 1)->text(QAccessible::Name), "ABM 3");
    EXPECT_EQ(abmTable->cellAt(0, 0)->text(QAccessible::Name), "PWM control");
}

TEST_F(AppTest, NavigationBarItemsAreButtonsThatCanBePressed) {
    form->show();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Pwm().Bar());
    ASSERT_EQ(bar->childCount(), 10);
    EXPECT_EQ(bar->child(0)->text(QAccessible::Name), "Frame# 1");
    EXPECT_EQ(bar->child(1)->role(), QAccessible::Separator);
    const char* tips[] = {nullptr, nullptr, "First", "Previous", "Play/Stop",
                          "Next",  "Last",  nullptr, "Copy",     "Paste"};
    for (int i = 0; i < 10; ++i) {
        if (tips[i] == nullptr)
            continue;
        QAccessibleInterface* item = bar->child(i);
        EXPECT_EQ(item->role(), QAccessible::PushButton) << i;
        EXPECT_EQ(item->text(QAccessible::Name), tips[i]);
        EXPECT_EQ(bar->indexOfChild(item), i);
        EXPECT_TRUE(item->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
    EXPECT_TRUE(bar->child(CBrightnessForm::ITEM_PASTE)->state().disabled);
    EXPECT_FALSE(bar->child(CBrightnessForm::ITEM_NEXT)->state().disabled);

    // Pressing does what a click does.
    auto press = [&](int item) {
        bar->child(item)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    press(CBrightnessForm::ITEM_NEXT);
    press(CBrightnessForm::ITEM_NEXT);
    EXPECT_EQ(FrameStore().CurrentFrame(), 2);
    EXPECT_EQ(bar->child(0)->text(QAccessible::Name), "Frame# 3");
    press(CBrightnessForm::ITEM_LAST);
    EXPECT_EQ(bar->child(0)->text(QAccessible::Name), "Frame# 400");
    press(CBrightnessForm::ITEM_COPY);
    EXPECT_FALSE(bar->child(CBrightnessForm::ITEM_PASTE)->state().disabled);
}

// Each list of the main window as AT-SPI gives it to a screen reader, from outside the process: its
// current item as its name and its label in a labelled-by relation. The tool runs on a private X
// server with the accessibility bridge on, in a session bus of its own.
#if defined(__SANITIZE_ADDRESS__)
#define QMX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QMX_UNDER_ASAN 1
#endif
#endif

TEST_F(AppTest, ListsGiveTheirItemAndLabelThroughAtSpi) {
#ifdef QMX_UNDER_ASAN
    // The instrumented program starts too slowly for the accessibility bus's wait; the plain
    // build runs this check.
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (session.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0) {
        GTEST_SKIP() << "needs dbus-run-session, Xvfb and python3-pyatspi";
    }
    // A fresh window in this process holds the same: each list's label and current item. A list
    // without a label of its own is expected under a name no label has, and so is never read.
    QHash<QString, QString> expected;
    for (QComboBox* combo : form->findChildren<QComboBox*>()) {
        QString name = QStringLiteral("(no label of its own) %1").arg(quintptr(combo));
        for (QLabel* label :
             combo->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (label->buddy() == combo)
                name = QString(label->text()).remove(QLatin1Char('&'));
        }
        expected[name] = combo->currentText();
    }
    EXPECT_TRUE(expected.contains(QStringLiteral("EVB Mode :")));

    QProcess run;
    run.start(session, {QStringLiteral("--"), python, QStringLiteral(QMX_ATSPI_SCRIPT),
                        QStringLiteral(QMX_APP_BINARY)});
    ASSERT_TRUE(run.waitForFinished(100000));
    const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
    if (run.exitCode() == 77)
        GTEST_SKIP() << errors.toStdString();
    ASSERT_EQ(run.exitCode(), 0) << errors.toStdString();

    QHash<QString, QString> read;  // label -> the list's name
    for (const QString& line :
         QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        if (fields.size() != 3 || fields[0] != QStringLiteral("list"))
            continue;  // a line of the bus's daemons
        EXPECT_FALSE(fields[2].isEmpty()) << "a list without a label: " << line.toStdString();
        for (const QString& label : fields[2].split('|', Qt::SkipEmptyParts))
            read[label] = fields[1];
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        EXPECT_EQ(read.value(it.key(), QStringLiteral("(not read)")), it.value())
            << "the list labelled \"" << it.key().toStdString() << "\"";
    }
}

}  // namespace
}  // namespace qmx::test
