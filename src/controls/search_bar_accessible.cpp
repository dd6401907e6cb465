/*
 * Presents the bar to assistive technology as a tool bar with one child interface per item. The
 * items are not QObjects, so child() makes an interface on first request, registers it with
 * QAccessible and stores its id under the item's index. Each child holds only the bar's interface
 * and that index and reads everything else from the live bar, so captions and states are current
 * at every query. A press action goes back through ClickItem and so reaches the same signals as
 * the mouse.
 */
#include "search_bar_accessible.h"

#include "search_bar.h"

namespace qmx {

namespace {

class SearchBarItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SearchBarItemAccessible(SearchBarAccessible* bar, int index) : bar_(bar), index_(index) {}

    // The index may outlive its item: after SetItemCount shrinks the bar the interface turns
    // invalid, and it is valid again if the bar grows back.
    bool isValid() const override {
        const CSearchBar* bar = bar_->Bar();
        return bar != nullptr && index_ < bar->ItemCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_->window(); }
    QAccessibleInterface* parent() const override { return bar_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid() || IsSeparator())
            return QString();
        const CSearchBarItem& item = Item();
        switch (t) {
            case QAccessible::Name:
                // Picture items have no caption, so the tooltip serves as their name.
                return item.Text().isEmpty() ? item.ToolTip() : item.Text();
            case QAccessible::Description:
                return item.ToolTip();
            default:
                return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const CSearchBar* bar = bar_->Bar();
        if (!isValid())
            return QRect();
        const QRect item = bar->ItemRect(index_);
        // ItemRect is relative to the bar, while accessibility clients expect screen coordinates.
        return QRect(bar->mapToGlobal(item.topLeft()), item.size());
    }
    QAccessible::Role role() const override {
        // An invalid item counts as no separator and so reports PushButton; state() is what marks
        // it invalid.
        return IsSeparator() ? QAccessible::Separator : QAccessible::PushButton;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !bar_->Bar()->isVisible();
        s.disabled = !Item().IsEnabled() || !bar_->Bar()->isEnabled();
        s.hotTracked = bar_->Bar()->HotItem() == index_;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the caller gets a void pointer and needs the address of the action
        // base, which differs from the start of the object.
        return type == QAccessible::ActionInterface && !IsSeparator()
                   ? static_cast<QAccessibleActionInterface*>(this)
                   : nullptr;
    }

    QStringList actionNames() const override {
        return isValid() && !IsSeparator() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // A click on a disabled item is reported too; the page decides what it means.
        if (name == pressAction() && isValid())
            bar_->Bar()->ClickItem(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Call only after isValid(), since it dereferences the bar and indexes its items.
    const CSearchBarItem& Item() const { return bar_->Bar()->GetItem(index_); }
    bool IsSeparator() const {
        return isValid() && Item().Type() == CSearchBarItem::TYPE_SEPARATOR;
    }

    // Not owned. The bar's interface deletes its items in its destructor, so this pointer stays
    // good for as long as they exist.
    SearchBarAccessible* bar_;
    int index_;
};

}  // namespace

SearchBarAccessible::SearchBarAccessible(CSearchBar* bar)
    : QAccessibleWidget(bar, QAccessible::ToolBar) {}

SearchBarAccessible::~SearchBarAccessible() {
    // Deleting by id also takes the interface out of QAccessible's registry.
    for (const QAccessible::Id id : std::as_const(items_))
        QAccessible::deleteAccessibleInterface(id);
}

CSearchBar* SearchBarAccessible::Bar() const {
    // The object is the CSearchBar given to the constructor, or null once that widget is
    // destroyed, so callers test the result.
    return static_cast<CSearchBar*>(object());
}

int SearchBarAccessible::childCount() const {
    return Bar() != nullptr ? Bar()->ItemCount() : 0;
}

QAccessibleInterface* SearchBarAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    // The same index yields the same interface each time, so clients can compare pointers.
    if (const auto found = items_.constFind(index); found != items_.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* item = new SearchBarItemAccessible(const_cast<SearchBarAccessible*>(this), index);
    items_.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

int SearchBarAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Searches only interfaces already made; one that child() never handed out cannot belong to
    // this bar.
    for (auto it = items_.constBegin(); it != items_.constEnd(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    }
    return -1;
}

QAccessibleInterface* SearchBarAccessible::childAt(int x, int y) const {
    const CSearchBar* bar = Bar();
    if (bar == nullptr)
        return nullptr;
    // A point in the margins or past the last item gives -1 and so no child.
    const int index = bar->ItemAt(bar->mapFromGlobal(QPoint(x, y)));
    return index >= 0 ? child(index) : nullptr;
}

}  // namespace qmx
