// The LED grid as screen readers and test tools see it: a table of cells, one per LED, each
// reading its value as text and telling whether it is selected.
#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace qmx {

class CColorGrid;

class ColorGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ColorGridAccessible(CColorGrid* grid);
    ~ColorGridAccessible() override;

    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // Table.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    // The selection belongs to the mouse and the page's dialog; it is not made from outside.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    CColorGrid* Grid() const;

private:
    // Cells are made when first asked for and kept, one per place, until the grid goes.
    mutable QHash<int, QAccessible::Id> cells_;
};

}  // namespace qmx
