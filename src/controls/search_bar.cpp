/*
 * Lays out, paints and hit-tests a row of items of varying width, and turns mouse events into
 * signals carrying an item index. The mouse handlers pass the pointer to HitTest, which updates
 * hotItem_ and mouseState_; paintEvent then works out each item's rectangle and colours from those
 * two and has the item draw itself. Tooltips take a separate path: each move restarts a
 * single-shot timer, and its timeout shows the text for the last stored pointer position. They
 * stay off until SetNotifyWindow has been called.
 */
#include "search_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>
#include <cmath>

#include "bar_pictures.h"
#include "caption_fit.h"

namespace qmx {

namespace {

// The tooltip control's automatic delay.
constexpr int kToolTipAutomaticDelayMs = 5000;

ColorRef PaletteColor(QPalette::ColorRole role) {
    return FromQColor(QApplication::palette().color(role));
}

// Floor, not a plain cast: a position of -0.5 becomes -1, outside the bar, where truncation would
// make it 0.
QPoint PixelOf(const QMouseEvent* event) {
    const QPointF pos = event->position();
    return QPoint(static_cast<int>(std::floor(pos.x())), static_cast<int>(std::floor(pos.y())));
}

}  // namespace

CSearchBarItem::CSearchBarItem()
    : backColor_(PaletteColor(QPalette::Button)),
      borderColor_(PaletteColor(QPalette::Button)),
      separatorColor_(PaletteColor(QPalette::Mid)) {}

// Uses width_ rather than rect_, so the answer is right before the first paint too. The default
// width of 28 leaves 23 pixels for the caption; widths under 5 leave 0.
CaptionFit CSearchBarItem::ShownCaption() const {
    // The text area runs from 5 pixels inside the item to its right edge.
    return FitCaption(caption_, fontFace_, fontHeight_, std::max(0, width_ - 5));
}

void CSearchBarItem::Paint(QPainter& painter, qreal devicePixelRatio) const {
    // The right and bottom used here are one past the last pixel, unlike QRect::right() and
    // QRect::bottom().
    const int left = rect_.left();
    const int top = rect_.top();
    const int right = rect_.left() + rect_.width();
    const int bottom = rect_.top() + rect_.height();
    if (type_ == TYPE_SEPARATOR) {
        const int x = left + (right - left) / 2;
        // The line keeps 2 pixels clear above and below, so an item 4 pixels high or less shows
        // none. The background is not filled here; what the bar painted stays.
        if (bottom - 2 > top + 2) {
            painter.fillRect(QRect(x, top + 2, 1, bottom - 2 - (top + 2)),
                             ToQColor(separatorColor_));
        }
        return;
    }

    painter.fillRect(rect_, ToQColor(backColor_));
    if (rect_.width() > 0 && rect_.height() > 0) {
        const QColor border = ToQColor(borderColor_);
        painter.fillRect(QRect(left, top, rect_.width(), 1), border);
        painter.fillRect(QRect(left, bottom - 1, rect_.width(), 1), border);
        painter.fillRect(QRect(left, top, 1, rect_.height()), border);
        painter.fillRect(QRect(right - 1, top, 1, rect_.height()), border);
    }

    // A disabled item without a disabled picture shows no picture; it does not fall back to the
    // normal one.
    const int pictureId = enabled_ ? bitmap_ : disabledBitmap_;
    bool hasPicture = false;
    if (pictureId != 0) {
        const QImage picture = BarPictureImage(pictureId, devicePixelRatio);
        if (!picture.isNull()) {
            hasPicture = true;
            // The target rectangle is in logical pixels, so an image made for a higher device
            // pixel ratio still covers the same area.
            const int x = left + (right - left - BAR_PICTURE_SIZE) / 2;
            const int y = top + (bottom - top - BAR_PICTURE_SIZE) / 2;
            painter.drawImage(QRect(x, y, BAR_PICTURE_SIZE, BAR_PICTURE_SIZE), picture);
        }
    }

    if (!caption_.isEmpty()) {
        // The text area starts 5 pixels below the bar's top whatever the margins.
        const QRect textRect(QPoint(left + 5, 5), QPoint(right - 1, bottom - 1));
        // QRect includes both corner points, so textRect is exactly the item's width less 5, the
        // same width ShownCaption fits the text to.
        const CaptionFit fit = ShownCaption();
        painter.setFont(fit.font);
        painter.setPen(Qt::black);
        const int align = Qt::AlignVCenter | (hasPicture ? Qt::AlignHCenter : Qt::AlignLeft);
        painter.drawText(textRect, align | Qt::TextSingleLine, fit.text);
    }
}

CSearchBar::CSearchBar(QWidget* parent)
    : QWidget(parent),
      items_(1),
      backColor_(PaletteColor(QPalette::Window)),
      bottomLineColor_(backColor_) {
    // Without tracking, moves would arrive only while a button is held, and nothing would light up
    // on hover.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    toolTipTimer_.setSingleShot(true);
    connect(&toolTipTimer_, &QTimer::timeout, this, &CSearchBar::ShowRestingToolTip);
}

// A negative count empties the bar. References from GetItem must not be kept across this call,
// since the vector may move its items.
void CSearchBar::SetItemCount(int count) {
    items_.resize(static_cast<std::size_t>(std::max(0, count)));
    if (hotItem_ >= ItemCount()) {
        hotItem_ = -1;
    }
}

void CSearchBar::SetNotifyWindow(QObject* window) {
    notifyWindow_ = window;
    toolTipsOn_ = true;
    toolText_ = "Search bar";
    SetToolTipAutomaticDelay(kToolTipAutomaticDelayMs);
}

void CSearchBar::SetToolTipAutomaticDelay(int ms) {
    // A delay of 5000 gives 5000 to appear, 50000 on screen and 1000 to reappear. A timer already
    // running keeps its old interval.
    toolTipInitialMs_ = ms;
    toolTipShowMs_ = 10 * ms;
    toolTipReshowMs_ = ms / 5;
}

int CSearchBar::PendingToolTipDelay() const {
    return toolTipTimer_.isActive() ? toolTipTimer_.interval() : -1;
}

void CSearchBar::SetMargins(int left, int right, int top, int bottom) {
    leftMargin_ = left;
    rightMargin_ = right;
    topMargin_ = top;
    bottomMargin_ = bottom;
}

CSearchBarItem& CSearchBar::GetItem(int index) {
    // The assertion is active in debug builds only; elsewhere a bad index reads outside the
    // vector.
    Q_ASSERT(index >= 0 && index < ItemCount());
    return items_[static_cast<std::size_t>(index)];
}

const CSearchBarItem& CSearchBar::GetItem(int index) const {
    Q_ASSERT(index >= 0 && index < ItemCount());
    return items_[static_cast<std::size_t>(index)];
}

QSize CSearchBar::sizeHint() const {
    int width = leftMargin_ + rightMargin_;
    for (const CSearchBarItem& item : items_) {
        width += item.Width();
    }
    // With the default margins of 5, both figures are 32; the height grows only once top and
    // bottom margins together exceed 10.
    return QSize(width, std::max(32, topMargin_ + bottomMargin_ + 22));
}

QSize CSearchBar::minimumSizeHint() const {
    return sizeHint();
}

bool CSearchBar::InStrip(QPoint pos) const {
    // The limits are inclusive: a bar 200 wide with margins of 5 accepts x from 5 to 195.
    return pos.x() >= leftMargin_ && pos.x() <= width() - rightMargin_ && pos.y() >= topMargin_ &&
           pos.y() <= height() - bottomMargin_;
}

int CSearchBar::ItemAt(QPoint pos) const {
    if (!InStrip(pos)) {
        return -1;
    }
    // Both ends of an item count as inside, so a boundary pixel belongs to the left item.
    int p = leftMargin_;
    // With a left margin of 5 and two items 28 wide, x = 33 fits both and the first match gives 0;
    // x = 34 gives 1. Separators and disabled items are found as well, and the strip past the last
    // item gives -1.
    for (int i = 0; i < ItemCount(); ++i) {
        const int w = items_[static_cast<std::size_t>(i)].Width();
        if (pos.x() >= p && pos.x() <= p + w) {
            return i;
        }
        p += w;
    }
    return -1;
}

QRect CSearchBar::ItemRect(int index) const {
    // Adds up widths the way paintEvent does, so it needs no earlier paint: with a margin of 5 and
    // widths of 28, item 2 starts at 61.
    int x = leftMargin_;
    for (int i = 0; i < index && i < ItemCount(); ++i) {
        x += items_[static_cast<std::size_t>(i)].Width();
    }
    return QRect(x, topMargin_, GetItem(index).Width(), height() - bottomMargin_ - topMargin_);
}

void CSearchBar::ClickItem(int index) {
    // The signals go out in the order of a real click, but hotItem_ and mouseState_ stay as they
    // are.
    const QPoint middle = ItemRect(index).center();
    emit WM_SEARCHBAR_ONITEMPRESSED(index, middle);
    emit WM_SEARCHBAR_ONITEMCLICK(index, middle);
    update();
}

void CSearchBar::CaptionChanged(int index) {
    // Only while an assistive technology listens: the event makes the bar's interface.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

// Inside the strip the result is always true, even with no item hit, so presses there are reported
// with -1. Outside it, the result is true only if an item was hot and must be unlit, and
// mouseState_ keeps its value.
bool CSearchBar::HitTest(QPoint pos, int state) {
    const int hit = ItemAt(pos);
    bool hotChanged = false;
    bool reported = false;
    if (!InStrip(pos)) {
        hotChanged = hotItem_ != -1;
    } else {
        reported = true;
        mouseState_ = state;
        hotChanged = hit != hotItem_;
    }
    hotItem_ = hit;
    return hotChanged || reported;
}

void CSearchBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = PixelOf(event);
    // HitTest has stored the new hot item before the signal goes out, so a slot that asks
    // HotItem() gets the same index.
    if (HitTest(pos, STATE_PRESSED)) {
        update();
        emit WM_SEARCHBAR_ONITEMPRESSED(hotItem_, pos);
    }
}

// Qt sends the release to the widget that took the press even after the pointer has left it, hence
// the test against rect(). The click names the item under the release point, whichever item was
// pressed.
void CSearchBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = PixelOf(event);
    // The bar does not hold the mouse: a release away from it belongs to whatever is there.
    if (!rect().contains(pos)) {
        return;
    }
    if (HitTest(pos, STATE_HOVER)) {
        update();
        emit WM_SEARCHBAR_ONITEMCLICK(hotItem_, pos);
    }
}

void CSearchBar::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = PixelOf(event);
    // The timer's timeout carries no position, so ShowRestingToolTip relies on this copy.
    pointer_ = pos;
    RestartToolTipRest();
    if (HitTest(pos, STATE_HOVER)) {
        update();
        // Between items toolText_ keeps the last text set.
        if (hotItem_ != -1) {
            toolText_ = GetItem(hotItem_).ToolTip();
            UpdateShownToolTip(event->globalPosition().toPoint());
        }
    }
}

void CSearchBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // paintEvent looks at mouseState_ only for the hot item, so clearing the index is enough to
    // unlight the bar. Clearing toolTipShown_ makes the next visit wait the full initial delay
    // again.
    hotItem_ = -1;
    toolTipTimer_.stop();
    toolTipShown_ = false;
    update();
}

void CSearchBar::RestartToolTipRest() {
    // A tooltip on screen follows the pointer from item to item by itself.
    if (!toolTipsOn_ || QToolTip::isVisible()) {
        return;
    }
    // Starting a running timer restarts it, so the tooltip comes only once the pointer has stopped
    // moving.
    toolTipTimer_.start(toolTipShown_ ? toolTipReshowMs_ : toolTipInitialMs_);
}

void CSearchBar::ShowRestingToolTip() {
    // Over an item its own text; elsewhere on the bar the text last set ("Search bar" at first).
    const int hit = ItemAt(pointer_);
    if (hit != -1) {
        toolText_ = GetItem(hit).ToolTip();
    }
    // Nothing is shown for an empty text, and toolTipShown_ stays unset, so the longer delay still
    // applies.
    if (toolText_.isEmpty()) {
        return;
    }
    QToolTip::showText(mapToGlobal(pointer_), toolText_, this, QRect(), toolTipShowMs_);
    toolTipShown_ = true;
}

// A tooltip already on screen follows the item under the pointer at once.
void CSearchBar::UpdateShownToolTip(const QPoint& globalPos) {
    if (!toolTipsOn_ || !QToolTip::isVisible()) {
        return;
    }
    // An item without a text must take down the tooltip of the item just left.
    if (toolText_.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(globalPos, toolText_, this, QRect(), toolTipShowMs_);
    }
}

bool CSearchBar::event(QEvent* event) {
    // The application's own tooltip timing is not the bar's: its tooltips come from the rest timer.
    if (event->type() == QEvent::ToolTip) {
        return true;
    }
    return QWidget::event(event);
}

void CSearchBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(backColor_));
    const int stripBottom = height() - bottomMargin_;
    const qreal dpr = devicePixelRatioF();
    int x = leftMargin_;
    for (int i = 0; i < ItemCount(); ++i) {
        CSearchBarItem& item = items_[static_cast<std::size_t>(i)];
        item.rect_ = QRect(x, topMargin_, item.Width(), stripBottom - topMargin_);
        // Colours are reset at every paint, or an item would stay lit after the pointer moved on.
        item.borderColor_ = backColor_;
        item.backColor_ = backColor_;
        // A disabled item under the pointer is not lit, though presses and clicks on it are still
        // reported.
        if (i == hotItem_ && item.IsEnabled() && mouseState_ != STATE_NONE) {
            item.borderColor_ = hotBorderColor_;
            item.backColor_ = mouseState_ == STATE_PRESSED ? pressedColor_ : hoverColor_;
        }
        item.Paint(painter, dpr);
        x += item.Width();
    }
    if (bottomLine_) {
        painter.fillRect(QRect(0, height() - 1, width(), 1), ToQColor(bottomLineColor_));
    }
}

}  // namespace qmx
