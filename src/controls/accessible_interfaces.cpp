/*
 * Registers a factory with Qt's accessibility layer that picks an interface by the type of the
 * widget. Qt calls MakeInterface when a client asks about an object, and the new interface then
 * answers for that widget. Swatches get the small class defined here, which reads and clicks the
 * label it was made for.
 */
#include "accessible_interfaces.h"

#include <QAccessibleWidget>

#include "color_grid.h"
#include "color_grid_accessible.h"
#include "color_label.h"
#include "search_bar.h"
#include "search_bar_accessible.h"

namespace qmx {

namespace {

// A colour swatch that is clicked to choose its colour: a button.
class ColorLabelAccessible : public QAccessibleWidget {
public:
    explicit ColorLabelAccessible(CColorLabel* label)
        : QAccessibleWidget(label, QAccessible::PushButton) {}

    // The value is read as "#rrggbb" text, so a pure red swatch gives "#ff0000".
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return ToQColor(static_cast<CColorLabel*>(object())->GetColor()).name();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    // Handles the press action that actionNames() adds; other names go to the base class.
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
    // Null leaves the object to Qt's other factories.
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
