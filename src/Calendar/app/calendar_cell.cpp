#include "Calendar/app/calendar_cell.h"

#include "Calendar/app/cell_background_patch.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace brindle {

CalendarCell::CalendarCell(int row, int col, PressHandler on_press, QWidget* parent)
    : QFrame(parent), row_(row), col_(col), on_press_(std::move(on_press))
{
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setProperty("row", row);
    setProperty("col", col);
}

void CalendarCell::set_text(DayCellText text)
{
    if (text.same_texts(text_))
        return;
    const bool resized = text.size_hint() != text_.size_hint();
    text_ = std::move(text);
    if (resized)
        updateGeometry();
    update();
}

QSize CalendarCell::sizeHint() const
{
    ensurePolished();
    const QMargins m = contentsMargins();
    return text_.size_hint() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize CalendarCell::minimumSizeHint() const
{
    ensurePolished();
    const QMargins m = contentsMargins();
    // The 42 cells share one font: the row's text is shaped once for it.
    struct DateRowRoom {
        QFont font;
        int dpi = 0;
        QSize size;
    };
    static DateRowRoom room;
    if (room.size.isEmpty() || room.font != font() || room.dpi != logicalDpiY()) {
        const QFontMetrics fm = fontMetrics();
        room = {font(), logicalDpiY(), QSize(fm.horizontalAdvance(QStringLiteral("30 初十")), 2 * fm.height())};
    }
    return room.size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void CalendarCell::set_today(bool today)
{
    if (today == today_)
        return;
    today_ = today;
    setProperty("today", today);
    if (!testAttribute(Qt::WA_WState_Polished))
        return;  // the first polish reads the property
    // A dynamic property is read when a widget is polished: the cell and its
    // mark (styled by today's cell as well) are polished again.
    QStyle* cell_style = style();
    cell_style->unpolish(this);
    cell_style->polish(this);
    setAttribute(Qt::WA_StyledBackground, false);  // the cell paints its picture, as after any polish
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
    background_ = {};
    update();
}

void CalendarCell::set_holiday_mark(QLabel* mark)
{
    if (spare_mark_ == mark)
        spare_mark_ = nullptr;
    _holiday_mark = mark;
    if (mark) {
        mark->move(width() - mark->width() - 5, 5);
        mark->raise();
        mark->show();
    }
}

void CalendarCell::drop_holiday_mark()
{
    if (!_holiday_mark)
        return;
    _holiday_mark->hide();
    if (spare_mark_)
        spare_mark_->deleteLater();
    spare_mark_ = _holiday_mark;
    _holiday_mark = nullptr;
}

void CalendarCell::update_mark()
{
    QLabel* mark = _holiday_mark;
    if (!mark || !mark->parentWidget() || width() <= 0)
        return;
    mark->move(width() - mark->width() - 5, 5);
    mark->raise();
}

void CalendarCell::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (on_press_)
        on_press_(row_, col_);
}

bool CalendarCell::event(QEvent* event)
{
    const bool handled = QFrame::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        // The style painted the background straight onto the window at
        // every repaint; this cell paints its cached picture instead.
        setAttribute(Qt::WA_StyledBackground, false);
        background_ = {};
        // The cell's own sheet is part of the pictures' key; a change above
        // the cells redraws every picture.
        if (styleSheet() == sheet_seen_) {
            if (CellBackgroundCache* cache = backgrounds())
                cache->clear();
        }
        sheet_seen_ = styleSheet();
    } else if (event->type() == QEvent::ParentChange) {
        backgrounds_ = nullptr;
        background_ = {};
    }
    return handled;
}

CellBackgroundCache* CalendarCell::backgrounds()
{
    if (!backgrounds_)
        backgrounds_ = CellBackgroundCache::of(parentWidget());
    return backgrounds_;
}

CellBackgroundCache::Key CalendarCell::background_key(int patch_corner) const
{
    const QSize picture = patch_corner > 0 ? CellBackgroundPatch::picture_size(patch_corner) : size();
    return {styleSheet(), today_, picture, devicePixelRatioF(), underMouse()};
}

CellBackgroundCache::Background CalendarCell::draw_background(const CellBackgroundCache::Key& key)
{
    QImage picture(key.size * key.dpr, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(key.dpr);
    picture.fill(Qt::transparent);
    {
        // What the style draws for the widget and its frame, at the picture's size.
        QPainter p(&picture);
        QStyleOption option;
        option.initFrom(this);
        option.rect = QRect(QPoint(0, 0), key.size);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);
        QStyleOptionFrame frame;
        initStyleOption(&frame);
        frame.rect = option.rect;
        style()->drawControl(QStyle::CE_ShapedFrame, &frame, &p, this);
    }
    return {QPixmap::fromImage(picture), FlatGround::of(picture)};
}

void CalendarCell::paintEvent(QPaintEvent*)
{
    const int corner = CellBackgroundPatch::corner_for(contentsMargins());
    const bool patched = CellBackgroundPatch::fits(size(), corner, devicePixelRatioF());
    const CellBackgroundCache::Key key = background_key(patched ? corner : 0);
    const bool new_ground = background_.picture.isNull() || !(background_for_ == key)
                            || patch_corner_ != (patched ? corner : 0) || (patched && ground_size_ != size());
    if (background_.picture.isNull() || !(background_for_ == key)) {
        CellBackgroundCache* cache = backgrounds();
        background_ = cache ? cache->find(key) : CellBackgroundCache::Background();
        if (background_.picture.isNull()) {
            background_ = draw_background(key);
            if (cache)
                cache->insert(key, background_);
        }
        background_for_ = key;
    }
    if (new_ground) {
        patch_corner_ = patched ? corner : 0;
        ground_size_ = size();
        ground_ = !background_.ground ? nullptr
                  : patched           ? background_.ground->patched(corner, key.size, size())
                                      : background_.ground;
    }
    QPainter painter(this);
    if (patched)
        CellBackgroundPatch::draw(painter, background_.picture, corner, size());
    else
        painter.drawPixmap(0, 0, background_.picture);
    text_.paint(painter, contentsRect(), ground_.get());
}

void CalendarCell::resizeEvent(QResizeEvent* event)
{
    update_mark();
    QFrame::resizeEvent(event);
}

} // namespace brindle

#include "moc_calendar_cell.cpp"
