#include "Calendar/app/month_grid_view.h"

#include "Calendar/app/cell_background_patch.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace brindle {

namespace {

// A hidden frame in a cell's place: the style sheet's rules for a cell,
// today's or another day's, apply to it. Whenever it is styled anew the
// grid's pictures of it are dropped.
class CellLook : public QFrame {
    Q_DISABLE_COPY_MOVE(CellLook)
public:
    CellLook(bool today, std::function<void()> on_restyle, QWidget* grid)
        : QFrame(grid), on_restyle_(std::move(on_restyle))
    {
        setFrameShape(QFrame::NoFrame);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        if (today)
            setProperty("today", true);
        hide();
    }

    using QFrame::initStyleOption;

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QFrame::event(event);
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::FontChange:
            on_restyle_();
            break;
        default:
            break;
        }
        return handled;
    }

private:
    std::function<void()> on_restyle_;
};

} // namespace

MonthGridView::MonthGridView(PressHandler on_press, QWidget* parent)
    : QWidget(parent), on_press_(std::move(on_press)), layout_(new QGridLayout(this))
{
    const auto restyled = [this] {
        backgrounds_.clear();
        for (const auto& row : cells_)
            for (CalendarCell* cell : row)
                cell->painted() = {};
        layout_->invalidate(); // the border's margins may have changed
        update();
    };
    day_look_ = new CellLook(false, restyled, this);
    today_look_ = new CellLook(true, restyled, this);
    setMouseTracking(true);
    layout_->setSpacing(1);
    layout_->setContentsMargins(0, 0, 0, 0);
    for (int row = 0; row < 6; ++row) {
        QList<CalendarCell*> cell_row;
        for (int col = 0; col < 7; ++col) {
            auto* cell = new CalendarCell(row, col, this);
            layout_->addItem(cell, row, col, 1, 1);
            cell_row.append(cell);
        }
        cells_.append(cell_row);
    }
}

MonthGridView::~MonthGridView()
{
    // The looks report restyles to this grid: they go before its cells do.
    delete day_look_;
    delete today_look_;
}

QFrame* MonthGridView::look(bool today) const
{
    QFrame* frame = today ? today_look_ : day_look_;
    frame->ensurePolished();
    return frame;
}

CalendarCell* MonthGridView::cell_at(QPoint pos) const
{
    for (const auto& row : cells_)
        for (CalendarCell* cell : row)
            if (cell->geometry().contains(pos))
                return cell;
    return nullptr;
}

void MonthGridView::set_hovered(CalendarCell* cell)
{
    if (cell == hovered_)
        return;
    if (hovered_)
        update(hovered_->geometry());
    hovered_ = cell;
    if (hovered_)
        update(hovered_->geometry());
}

void MonthGridView::mousePressEvent(QMouseEvent* event)
{
    CalendarCell* cell = cell_at(event->position().toPoint());
    if (!cell) {
        event->ignore();
        return;
    }
    event->accept();
    if (on_press_)
        on_press_(cell->row(), cell->col());
}

void MonthGridView::mouseMoveEvent(QMouseEvent* event)
{
    set_hovered(cell_at(event->position().toPoint()));
    QWidget::mouseMoveEvent(event); // the window's edge handling sees the move as well
}

void MonthGridView::leaveEvent(QEvent* event)
{
    set_hovered(nullptr);
    QWidget::leaveEvent(event);
}

void MonthGridView::hideEvent(QHideEvent* event)
{
    set_hovered(nullptr);
    QWidget::hideEvent(event);
}

CellBackgroundCache::Background MonthGridView::draw_background(const CellBackgroundCache::Key& key) const
{
    auto* frame = static_cast<CellLook*>(look(key.today));
    QImage picture(key.size * key.dpr, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(key.dpr);
    picture.fill(Qt::transparent);
    {
        // What the style draws for a cell and its frame, at the picture's size.
        QPainter p(&picture);
        QStyleOption option;
        option.initFrom(frame);
        option.rect = QRect(QPoint(0, 0), key.size);
        option.state.setFlag(QStyle::State_MouseOver, key.hover);
        frame->style()->drawPrimitive(QStyle::PE_Widget, &option, &p, frame);
        QStyleOptionFrame frame_option;
        frame->initStyleOption(&frame_option);
        frame_option.rect = option.rect;
        frame_option.state.setFlag(QStyle::State_MouseOver, key.hover);
        frame->style()->drawControl(QStyle::CE_ShapedFrame, &frame_option, &p, frame);
    }
    return {QPixmap::fromImage(picture), FlatGround::of(picture)};
}

void MonthGridView::paint_cell(QPainter& painter, CalendarCell& cell, qreal date_scale)
{
    const QRect rect = cell.geometry();
    if (rect.isEmpty())
        return;
    const QSize size = rect.size();
    const int corner = CellBackgroundPatch::corner_for(look(cell.is_today())->contentsMargins());
    const qreal dpr = devicePixelRatioF();
    const bool patched = CellBackgroundPatch::fits(size, corner, dpr);
    const CellBackgroundCache::Key key{cell.is_today(), patched ? CellBackgroundPatch::picture_size(corner) : size, dpr,
                                       &cell == hovered_};
    CalendarCell::Painted& painted = cell.painted();
    const int patch_corner = patched ? corner : 0;
    const bool new_picture = painted.background.picture.isNull() || !(painted.key == key);
    const bool new_ground =
        new_picture || painted.patch_corner != patch_corner || (patched && painted.ground_size != size);
    if (new_picture) {
        painted.background = backgrounds_.find(key);
        if (painted.background.picture.isNull()) {
            painted.background = draw_background(key);
            backgrounds_.insert(key, painted.background);
        }
        painted.key = key;
    }
    if (new_ground) {
        painted.patch_corner = patch_corner;
        painted.ground_size = size;
        const auto& ground = painted.background.ground;
        painted.ground = !ground ? nullptr : patched ? ground->patched(corner, key.size, size) : ground;
    }
    painter.setTransform(QTransform::fromTranslate(rect.x(), rect.y()));
    painter.setClipRect(QRect(QPoint(0, 0), size));
    if (patched)
        CellBackgroundPatch::draw(painter, painted.background.picture, corner, size);
    else
        painter.drawPixmap(0, 0, painted.background.picture);
    cell.text().paint(painter, cell.contents_rect(), painted.ground.get(), date_scale);
}

qreal MonthGridView::date_scale() const
{
    qreal scale = 1.0;
    for (const auto& row : cells_)
        for (const CalendarCell* cell : row)
            scale = std::min(scale, cell->text().date_scale(cell->contents_rect()));
    return scale;
}

void MonthGridView::paintEvent(QPaintEvent* event)
{
    // One cell's new texts can change the size all of them are drawn at.
    const qreal scale = date_scale();
    if (scale != painted_date_scale_) {
        painted_date_scale_ = scale;
        update();
    }
    QPainter painter(this);
    const QRect exposed = event->rect();
    for (const auto& row : cells_)
        for (CalendarCell* cell : row)
            if (cell->geometry().intersects(exposed))
                paint_cell(painter, *cell, scale);
}

} // namespace brindle

#include "moc_month_grid_view.cpp"
