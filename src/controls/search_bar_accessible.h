// The frame navigation bar as screen readers and test tools see it: a tool bar whose items are
// buttons named by their tooltips (the caption item by its caption, "Frame# N"), each with a press
// action that does what a click does; separators are separators.
#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace qmx {

class CSearchBar;

class SearchBarAccessible : public QAccessibleWidget {
public:
    explicit SearchBarAccessible(CSearchBar* bar);
    ~SearchBarAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    CSearchBar* Bar() const;

private:
    // Item interfaces are made when first asked for and kept until the bar goes.
    mutable QHash<int, QAccessible::Id> items_;
};

}  // namespace qmx
