#include "accessible_interfaces.h"

#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "color_grid.h"
#include "color_grid_accessible.h"
#include "color_label.h"
#include "search_bar.h"
#include "search_bar_accessible.h"

namespace qmx {

namespace {

// A drop-down list named by its label (its buddy or its accessible name), its current item as its
// value, its popup list as its one child. Qt's own interface names a list by its current item on
// this platform.
class LabelledComboBoxAccessible : public QAccessibleWidget {
public:
    explicit LabelledComboBoxAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Combo()->isEditable() ? Combo()->lineEdit()->text() : Combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return Combo()->view() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && Combo()->view() != nullptr
                   ? QAccessible::queryAccessibleInterface(Combo()->view())
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == Combo()->view() ? 0 : -1;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = Combo()->view() != nullptr && Combo()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == showMenuAction())
            Combo()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(object()); }
};

// A colour swatch that is clicked to choose its colour: a button.
class ColorLabelAccessible : public QAccessibleWidget {
public:
    explicit ColorLabelAccessible(CColorLabel* label)
        : QAccessibleWidget(label, QAccessible::PushButton) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return ToQColor(static_cast<CColorLabel*>(object())->GetColor()).name();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            static_cast<CColorLabel*>(object())->Click();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* MakeInterface(const QString& /*className*/, QObject* object) {
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    if (auto* grid = qobject_cast<CColorGrid*>(object))
        return new ColorGridAccessible(grid);
    if (auto* bar = qobject_cast<CSearchBar*>(object))
        return new SearchBarAccessible(bar);
    if (auto* label = qobject_cast<CColorLabel*>(object))
        return new ColorLabelAccessible(label);
    if (auto* combo = qobject_cast<QComboBox*>(object))
        return new LabelledComboBoxAccessible(combo);
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(MakeInterface);
}

}  // namespace qmx
