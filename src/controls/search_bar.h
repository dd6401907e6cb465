// The frame navigation bar: a strip of flat buttons with captions or 16 x 16 pictures. The item
// under the pointer lights up and a pressed item darkens; the bar does not act on clicks itself
// but reports presses and releases with the index of the item under the pointer.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "caption_fit.h"
#include "color_ref.h"

class QPainter;

namespace qmx {

// One item of the bar, a plain record held by value in the bar.
class CSearchBarItem {
public:
    static constexpr int TYPE_BUTTON = 0;
    static constexpr int TYPE_SEPARATOR = 2;

    CSearchBarItem();

    void SetText(const QString& text) { caption_ = text; }
    QString Text() const { return caption_; }
    void SetWidth(int width) { width_ = width; }
    int Width() const { return width_; }
    void SetType(int type) { type_ = type; }
    int Type() const { return type_; }
    // Picture ids (BarPicture); 0 for none.
    void SetBitmap(int id) { bitmap_ = id; }
    int Bitmap() const { return bitmap_; }
    void SetDisabledBitmap(int id) { disabledBitmap_ = id; }
    int DisabledBitmap() const { return disabledBitmap_; }
    void SetToolTip(const QString& text) { toolTip_ = text; }
    QString ToolTip() const { return toolTip_; }
    void Enable(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }

    // The caption's font and text as drawn: the font's line height is the item's font height
    // (14 pixels) and a caption too wide for the item is drawn smaller.
    CaptionFit ShownCaption() const;

    // Set by the bar at every paint.
    QRect Rect() const { return rect_; }
    ColorRef BackColor() const { return backColor_; }
    ColorRef BorderColor() const { return borderColor_; }

private:
    friend class CSearchBar;
    void Paint(QPainter& painter, qreal devicePixelRatio) const;

    ColorRef backColor_;
    ColorRef borderColor_;
    ColorRef separatorColor_;
    QString caption_;
    int width_ = 28;
    int type_ = TYPE_BUTTON;
    int bitmap_ = 0;
    int disabledBitmap_ = 0;
    QRect rect_;
    int fontHeight_ = 14;
    QString fontFace_ = "Arial";
    bool enabled_ = true;
    QString toolTip_;
};

class CSearchBar : public QWidget {
    Q_OBJECT

public:
    // Mouse states of the hot item.
    static constexpr int STATE_NONE = 0;
    static constexpr int STATE_HOVER = 1;
    static constexpr int STATE_PRESSED = 2;

    explicit CSearchBar(QWidget* parent = nullptr);

    // Resizes the item list; items kept keep their settings, new ones have the defaults.
    void SetItemCount(int count);
    int ItemCount() const { return static_cast<int>(items_.size()); }
    // Kept for the owning page; also switches the items' tooltips on (the bar's own reads
    // "Search bar") with an automatic delay of 5000 ms.
    void SetNotifyWindow(QObject* window);
    // Tooltip timing from one figure d: a tooltip appears after the pointer has rested for d ms,
    // stays up 10 d ms, and once one has been shown, the next appears after d / 5 ms.
    void SetToolTipAutomaticDelay(int ms);
    // The delay the tooltip timer is running with, or -1 when it is not running.
    int PendingToolTipDelay() const;
    QObject* NotifyWindow() const { return notifyWindow_; }
    void SetBackColor(ColorRef color) { backColor_ = color; }
    ColorRef BackColor() const { return backColor_; }
    void SetMargins(int left, int right, int top, int bottom);
    void SetBottomLineColor(ColorRef color) { bottomLineColor_ = color; }
    // Draws a line along the bottom edge in the bottom-line colour; off by default.
    void ShowBottomLine(bool show) { bottomLine_ = show; }
    // Callers keep to 0 .. ItemCount() - 1.
    CSearchBarItem& GetItem(int index);
    const CSearchBarItem& GetItem(int index) const;

    // The item under a point in bar pixels, or -1, without touching the hot item.
    int ItemAt(QPoint pos) const;
    // Where an item is drawn, in bar pixels.
    QRect ItemRect(int index) const;
    // Does what a left click in the middle of the item does: reports the press and the release.
    void ClickItem(int index);
    // Tells screen readers that an item's caption changed (the items do not know their bar).
    void CaptionChanged(int index);
    int HotItem() const { return hotItem_; }
    int MouseState() const { return mouseState_; }
    QString CurrentToolTip() const { return toolText_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Left button down over the bar: the item under the pointer or -1, and the pointer.
    void WM_SEARCHBAR_ONITEMPRESSED(int index, QPoint pos);
    // Left button up over the bar; stands for the message registered as
    // "UINT WM_SEARCHBAR_ONITEMCLICK". The page acts on this one.
    void WM_SEARCHBAR_ONITEMCLICK(int index, QPoint pos);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Finds the item under pos, records the mouse state over the strip and reports whether the
    // bar must repaint and report; stores the result as the hot item.
    bool HitTest(QPoint pos, int state);
    bool InStrip(QPoint pos) const;
    void UpdateShownToolTip(const QPoint& globalPos);
    // The pointer moved over the bar: the rest before a tooltip starts again.
    void RestartToolTipRest();
    void ShowRestingToolTip();

    std::vector<CSearchBarItem> items_;
    QPointer<QObject> notifyWindow_;
    ColorRef backColor_;
    ColorRef pressedColor_ = MakeColorRef(74, 201, 255);
    ColorRef hoverColor_ = MakeColorRef(172, 232, 255);
    ColorRef hotBorderColor_ = MakeColorRef(0, 162, 232);
    ColorRef bottomLineColor_;
    int leftMargin_ = 5;
    int rightMargin_ = 5;
    int topMargin_ = 5;
    int bottomMargin_ = 5;
    bool bottomLine_ = false;
    bool toolTipsOn_ = false;
    QString toolText_;
    QTimer toolTipTimer_;
    int toolTipInitialMs_ = 5000;
    int toolTipShowMs_ = 50000;
    int toolTipReshowMs_ = 1000;
    // A tooltip has been shown since the pointer came onto the bar.
    bool toolTipShown_ = false;
    QPoint pointer_;

    int hotItem_ = -1;
    int mouseState_ = STATE_NONE;
};

}  // namespace qmx
