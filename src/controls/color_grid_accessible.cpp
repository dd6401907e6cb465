/*
 * Presents the LED grid to assistive technology as a table whose cells are created on demand. A
 * request by index or screen point is turned into a row and column and ends in cellAt, which makes
 * the cell object once, registers it with Qt and remembers its id in cells_. Cells store only
 * their place: text, rectangle and selection are read through the table from the live grid.
 */
#include "color_grid_accessible.h"

#include "color_grid.h"

namespace qmx {

namespace {

// Places in the largest matrix; a cell keeps its place when the grid changes size.
int Key(int row, int column) {
    // The multiplier is the fixed maximum of 16 columns, not the current count, so row 2, column 3
    // is 2 * 16 + 3 = 35 at any grid size. Keys stay distinct while column is below 16.
    return row * GRID_MAX_COLUMNS + column;
}

// Has no QObject behind it, so window, parent and validity come from the table. table_ is not
// owned; the table deletes its cells in its destructor.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCellAccessible(ColorGridAccessible* table, int row, int column)
        : table_(table), row_(row), column_(column) {}

    // A cell stays registered when the grid shrinks below its place; it then turns invalid, and
    // valid again if the grid grows back.
    bool isValid() const override {
        const CColorGrid* grid = table_->Grid();
        return grid != nullptr && row_ < grid->RowCount() && column_ < grid->ColumnCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return table_->window(); }
    QAccessibleInterface* parent() const override { return table_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return QString();
        switch (t) {
            case QAccessible::Name:
            case QAccessible::Value:
                return table_->Grid()->DescribeCell(row_, column_);
            case QAccessible::Description:
                // Indices count from 0 but are read out from 1: row 0, column 4 becomes "Row 1,
                // column 5".
                return QStringLiteral("Row %1, column %2").arg(row_ + 1).arg(column_ + 1);
            default:
                return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const CColorGrid* grid = table_->Grid();
        if (grid == nullptr)
            return QRect();
        const QRect cell = grid->CellRect(row_, column_);
        return QRect(grid->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.selectable = true;
        s.selected = isSelected();
        s.readOnly = true;
        // isValid() comes first because it also covers a null grid, which the second test would
        // dereference.
        s.invisible = !isValid() || !table_->Grid()->isVisible();
        return s;
    }
    // The cast must name the interface: with two base classes the table-cell part sits at another
    // address than the start of the object, and the caller of a void pointer cannot correct that.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override {
        return isValid() && table_->Grid()->IsCellSelected(row_, column_);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return table_; }

private:
    ColorGridAccessible* table_;
    int row_;
    int column_;
};

}  // namespace

ColorGridAccessible::ColorGridAccessible(CColorGrid* grid)
    : QAccessibleWidget(grid, QAccessible::Table) {}

// Registration handed the cells to Qt's accessibility cache, which would keep them, each with a
// dangling table_, if they were not deleted here.
ColorGridAccessible::~ColorGridAccessible() {
    for (const QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
}

CColorGrid* ColorGridAccessible::Grid() const {
    return static_cast<CColorGrid*>(object());
}

void* ColorGridAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

int ColorGridAccessible::rowCount() const {
    return Grid() != nullptr ? Grid()->RowCount() : 0;
}

int ColorGridAccessible::columnCount() const {
    return Grid() != nullptr ? Grid()->ColumnCount() : 0;
}

int ColorGridAccessible::childCount() const {
    return rowCount() * columnCount();
}

QAccessibleInterface* ColorGridAccessible::cellAt(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    const int key = Key(row, column);
    if (const auto found = cells_.constFind(key); found != cells_.constEnd())
        return QAccessible::accessibleInterface(*found);
    // The cell needs a non-const table to return as its parent, while Qt declares this method
    // const.
    auto* self = const_cast<ColorGridAccessible*>(this);
    auto* cell = new GridCellAccessible(self, row, column);
    cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface* ColorGridAccessible::child(int index) const {
    const int columns = columnCount();
    if (index < 0 || index >= childCount() || columns == 0)
        return nullptr;
    return cellAt(index / columns, index % columns);
}

// Inverse of child(): with 10 columns, index 23 is row 2, column 3, and 2 * 10 + 3 gives 23 again.
// Cells of another table and objects that are not table cells give -1.
int ColorGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* cell =
        child != nullptr ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
    if (cell == nullptr || cell->table() != this)
        return -1;
    return cell->rowIndex() * columnCount() + cell->columnIndex();
}

QAccessibleInterface* ColorGridAccessible::childAt(int x, int y) const {
    const CColorGrid* grid = Grid();
    if (grid == nullptr)
        return nullptr;
    const QPoint cell = grid->CellAt(grid->mapFromGlobal(QPoint(x, y)));
    if (cell.x() < 0 || cell.y() < 0)
        return nullptr;
    return cellAt(cell.y(), cell.x());
}

int ColorGridAccessible::selectedCellCount() const {
    return static_cast<int>(selectedCells().size());
}

// Without a grid both counts are 0, so the loops never reach the null pointer. Unselected places
// get no cell object made.
QList<QAccessibleInterface*> ColorGridAccessible::selectedCells() const {
    QList<QAccessibleInterface*> selected;
    const CColorGrid* grid = Grid();
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            if (grid->IsCellSelected(r, c))
                selected << cellAt(r, c);
        }
    }
    return selected;
}

QString ColorGridAccessible::columnDescription(int column) const {
    return QStringLiteral("Column %1").arg(column + 1);
}

QString ColorGridAccessible::rowDescription(int row) const {
    return QStringLiteral("Row %1").arg(row + 1);
}

}  // namespace qmx
