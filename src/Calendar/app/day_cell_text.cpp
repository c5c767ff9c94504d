#include "Calendar/app/day_cell_text.h"

#include "Calendar/app/flat_ground.h"
#include "Calendar/app/prepared_text_cache.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace brindle {

namespace {

// The column of texts and the date row inside it.
constexpr int kColumnMargin = 5;
constexpr int kColumnSpacing = 2;
constexpr int kRowMarginX = 5;
constexpr int kRowMarginY = 2;
constexpr int kRowSpacing = 4;

constexpr int kWrapFlags = Qt::AlignCenter | Qt::TextWordWrap;

// Fits a column whose least heights (with `spacing` between them) exceed
// `space` the way the box layout squeezes it: the spacing shrinks in
// proportion, then the tallest items are cut down to a common height.
void squeeze_column(std::vector<int>& heights, int& spacing, int space)
{
    const int n = int(heights.size());
    int least = (n - 1) * spacing;
    for (int h : heights)
        least += h;
    spacing = least > 0 ? spacing * space / least : 0;
    const int space_left = space - spacing * (n - 1);
    std::vector<int> sorted = heights;
    std::sort(sorted.begin(), sorted.end());
    int sum = 0;
    int idx = 0;
    int used = 0;
    int current = 0;
    while (idx < n && used < space_left) {
        current = sorted[size_t(idx)];
        used = sum + current * (n - idx);
        sum += current;
        ++idx;
    }
    --idx;
    const int items = n - idx;
    const int deficit = used - space_left;
    const int remainder = deficit % items;
    const int cap = current - deficit / items;
    int rest = 0;
    for (int& h : heights) {
        int limit = cap;
        rest += remainder;
        if (rest >= items) {
            --limit;
            rest -= items;
        }
        h = std::min(h, limit);
    }
}

// The raw format of the painter's target when copied pixels land there
// exactly as drawn ones would: a 32-bit raster image at a device pixel
// ratio of 1, reached through whole-pixel offsets only, painted over
// plainly (no opacity, no other composition mode).
std::optional<QImage::Format> day_cell_copy_target(QPainter& painter)
{
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || engine->type() != QPaintEngine::Raster || device->devType() != QInternal::Image)
        return std::nullopt;
    const auto* image = static_cast<const QImage*>(device);
    if (image->devicePixelRatio() != 1.0
        || (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32))
        return std::nullopt;
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return std::nullopt;
    return image->format();
}

} // namespace

DayCellText::DayCellText(Line day, Line lunar, QList<Line> lines, Line wrapped, PreparedTextCache* cache)
{
    day_ = prepare(day, cache);
    int row_width = 2 * kRowMarginX + day_.hint.width();
    int row_line = day_.hint.height();
    if (!lunar.text.isEmpty()) {
        lunar_ = prepare(lunar, cache);
        row_width += kRowSpacing + lunar_->hint.width();
        row_line = std::max(row_line, lunar_->hint.height());
    }
    row_height_ = 2 * kRowMarginY + row_line;

    int width = row_width;
    int height = row_height_;
    for (const Line& line : lines) {
        lines_.append(prepare(line, cache));
        width = std::max(width, lines_.last().hint.width());
        height += kColumnSpacing + lines_.last().hint.height();
    }
    if (!wrapped.text.isEmpty()) {
        wrapped_ = wrapped;
        // The course text takes the width the other texts need and grows
        // in height to hold its lines.
        height += kColumnSpacing + wrapped_height(width);
    }
    hint_ = QSize(width + 2 * kColumnMargin, height + 2 * kColumnMargin);
}

DayCellText::Prepared DayCellText::prepare(const Line& line, PreparedTextCache* cache)
{
    PreparedTextCache::Glyphs glyphs =
        cache ? cache->get(line.text, line.font) : PreparedTextCache::prepare(line.text, line.font);
    Prepared p;
    p.line = line;
    p.glyphs = std::move(glyphs.text);
    p.size = glyphs.size;
    p.hint = QSize(int(std::ceil(p.size.width())), int(std::ceil(p.size.height())));
    p.ink = std::move(glyphs.ink);
    return p;
}

int DayCellText::wrapped_height(int width) const
{
    if (!wrapped_)
        return 0;
    const QFontMetrics fm(wrapped_->font);
    return fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), kWrapFlags, wrapped_->text).height();
}

bool DayCellText::same_texts(const DayCellText& other) const
{
    if (lines_.size() != other.lines_.size() || lunar_.has_value() != other.lunar_.has_value()
        || !(day_.line == other.day_.line) || wrapped_ != other.wrapped_)
        return false;
    if (lunar_ && !(lunar_->line == other.lunar_->line))
        return false;
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (!(lines_[i].line == other.lines_[i].line))
            return false;
    return true;
}

QList<QRect> DayCellText::boxes(const QRect& area, qreal grid_scale) const
{
    return layout(area, grid_scale).boxes;
}

qreal DayCellText::date_scale(const QRect& area) const
{
    return layout(area).date_scale;
}

DayCellText::Layout DayCellText::layout(const QRect& area, qreal grid_scale) const
{
    const int left = area.left() + kColumnMargin;
    const int width = area.width() - 2 * kColumnMargin;
    std::vector<int> heights{row_height_};
    for (const Prepared& line : lines_)
        heights.push_back(line.hint.height());
    if (wrapped_)
        heights.push_back(wrapped_height(width));
    int spacing = kColumnSpacing;
    int y = area.top() + kColumnMargin;
    if (area.height() < hint_.height())
        squeeze_column(heights, spacing, area.height() - 2 * kColumnMargin);
    else
        y += (area.height() - hint_.height()) / 2;

    Layout out;
    const int line_height = heights[0] - 2 * kRowMarginY;
    const int row_room = width - 2 * kRowMarginX - (lunar_ ? kRowSpacing : 0);
    const int row_need = day_.hint.width() + (lunar_ ? lunar_->hint.width() : 0);
    const int row_line = std::max(day_.hint.height(), lunar_ ? lunar_->hint.height() : 0);
    if (row_need > 0 && row_line > 0)
        out.date_scale = std::clamp(std::min(qreal(row_room) / row_need, qreal(line_height) / row_line), 0.0, 1.0);
    out.date_scale = std::min(out.date_scale, std::clamp(grid_scale, 0.0, 1.0));
    const auto scaled = [&](const Prepared& text) { return int(std::floor(text.hint.width() * out.date_scale)); };
    out.boxes.append(QRect(left + kRowMarginX, y + kRowMarginY, scaled(day_), line_height));
    if (lunar_) {
        const int right = left + width - kRowMarginX;
        out.boxes.append(QRect(right - scaled(*lunar_), y + kRowMarginY, scaled(*lunar_), line_height));
    }
    y += heights[0] + spacing;
    for (size_t i = 1; i < heights.size(); ++i) {
        out.boxes.append(QRect(left, y, width, heights[i]));
        y += heights[i] + spacing;
    }
    return out;
}

void DayCellText::draw_scaled(QPainter& painter, const Prepared& text, const QRect& box, qreal scale)
{
    const QRectF area(box);
    painter.save();
    painter.translate(area.left() + (area.width() - text.size.width() * scale) / 2,
                      area.top() + (area.height() - text.hint.height() * scale) / 2);
    painter.scale(scale, scale);
    draw(painter, text, QPoint(0, 0));
    painter.restore();
}

QPoint DayCellText::origin(const Prepared& text, const QRect& box)
{
    const QRectF area(box);
    const qreal x = area.left() + (area.width() - text.size.width()) / 2;
    const qreal y = area.top() + (area.height() - text.hint.height()) / 2;
    return QPoint(int(std::round(x)), int(std::round(y)));
}

void DayCellText::draw(QPainter& painter, const Prepared& text, const QPoint& at)
{
    painter.setPen(text.line.color);
    painter.setFont(text.line.font);
    painter.drawStaticText(at, text.glyphs);
}

int DayCellText::paint(QPainter& painter, const QRect& area, const FlatGround* ground, qreal grid_scale) const
{
    const Layout laid_out = layout(area, grid_scale);
    const QList<QRect>& at = laid_out.boxes;
    std::vector<const Prepared*> texts{&day_};
    if (lunar_)
        texts.push_back(&*lunar_);
    for (const Prepared& line : lines_)
        texts.push_back(&line);
    const size_t n = texts.size();
    std::vector<QPoint> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = origin(*texts[i], at[qsizetype(i)]);

    // The pixels each line changes, when they can be copied: the target
    // takes copies and the ground is known.
    std::vector<std::optional<LineInk::Picture>> pictures(n);
    const std::optional<QImage::Format> target = ground ? day_cell_copy_target(painter) : std::nullopt;
    if (target) {
        for (size_t i = 0; i < n; ++i)
            if (const Prepared& t = *texts[i]; t.ink)
                pictures[i] = t.ink->on_ground(t.glyphs, t.size, t.line.font, t.line.color, ground->color(), *target);
    }
    // Shrunk texts are drawn, never copied, and no copy may land over them.
    if (laid_out.date_scale < 1.0)
        for (size_t i = 0; i < (lunar_ ? 2u : 1u); ++i)
            pictures[i].reset();
    const auto copyable = [&](size_t i) {
        if (!pictures[i])
            return false;
        if (pictures[i]->pixels.isNull())
            return true;
        const QRect box = pictures[i]->at(points[i]);
        if (!ground->holds(box) || (wrapped_ && box.intersects(at[qsizetype(n)])))
            return false;
        // A copy replaces whole pixels: another line's glyphs there would be lost.
        for (size_t j = 0; j < n; ++j)
            if (j != i
                && (!pictures[j] || (!pictures[j]->pixels.isNull() && box.intersects(pictures[j]->at(points[j])))))
                return false;
        return true;
    };

    int copied = 0;
    const size_t first_line = lunar_ ? 2 : 1;
    for (size_t i = 0; i < n; ++i) {
        if (i < first_line && laid_out.date_scale < 1.0) {
            draw_scaled(painter, *texts[i], at[qsizetype(i)], laid_out.date_scale);
            continue;
        }
        if (i >= first_line && !fits(*texts[i], at[qsizetype(i)])) {
            painter.setPen(texts[i]->line.color);
            painter.setFont(texts[i]->line.font);
            painter.drawText(at[qsizetype(i)], Qt::AlignCenter, fitted_text(*texts[i], at[qsizetype(i)]));
            continue;
        }
        if (!copyable(i)) {
            draw(painter, *texts[i], points[i]);
            continue;
        }
        if (!pictures[i]->pixels.isNull()) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(pictures[i]->at(points[i]).topLeft(), pictures[i]->pixels);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        ++copied;
    }
    if (wrapped_) {
        const auto [box, text] = fitted_wrapped(area, at[qsizetype(n)]);
        painter.setPen(wrapped_->color);
        painter.setFont(wrapped_->font);
        painter.drawText(box, kWrapFlags, text);
    }
    return copied;
}

bool DayCellText::fits(const Prepared& text, const QRect& box)
{
    return text.size.width() <= box.width();
}

QString DayCellText::fitted_text(const Prepared& text, const QRect& box)
{
    // A festival or task line wider than its cell is cut at the cell's edge
    // after its last whole character that fits, with no mark added.
    if (fits(text, box))
        return text.line.text;
    const QString& whole = text.line.text;
    const QFontMetrics fm(text.line.font);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
    qsizetype kept = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        if (fm.horizontalAdvance(whole.left(end)) > box.width())
            break;
        kept = end;
    }
    return whole.left(kept);
}

QStringList DayCellText::shown_texts(const QRect& area) const
{
    const QList<QRect> at = boxes(area);
    QStringList out{day_.line.text};
    if (lunar_)
        out << lunar_->line.text;
    const qsizetype first_line = out.size();
    for (qsizetype i = 0; i < lines_.size(); ++i)
        out << fitted_text(lines_[i], at[first_line + i]);
    return out;
}

QString DayCellText::shown_course_text(const QRect& area) const
{
    return wrapped_ ? fitted_wrapped(area, boxes(area).last()).second : QString();
}

std::pair<QRect, QString> DayCellText::fitted_wrapped(const QRect& area, const QRect& laid_out) const
{
    // Each line of the course text is one course, its name and then its
    // time. Too tall for its box, the text takes all the room left below the
    // other lines; what still does not fit is the first whole courses and
    // how many more there are (on a line of its own, or "+N" after the last
    // name shown), never a course without its time.
    const QFontMetrics fm(wrapped_->font);
    QRect box = laid_out;
    const auto fits = [&](const QString& text) {
        return fm.boundingRect(QRect(0, 0, std::max(1, box.width()), 100000), kWrapFlags, text).height()
            <= box.height();
    };
    if (fits(wrapped_->text))
        return {box, wrapped_->text};
    box.setBottom(std::max(box.bottom(), area.bottom() - kColumnMargin));
    if (fits(wrapped_->text))
        return {box, wrapped_->text};
    const QStringList courses = wrapped_->text.split(QLatin1Char('\n'));
    for (qsizetype keep = courses.size() - 1; keep >= 1; --keep) {
        const qsizetype more = courses.size() - keep;
        QStringList shown = courses.mid(0, keep);
        const QString on_own_line =
            (QStringList(shown) << QStringLiteral("另有%1节").arg(more)).join(QLatin1Char('\n'));
        if (fits(on_own_line))
            return {box, on_own_line};
        QString& last = shown.last();
        const qsizetype time_at = last.lastIndexOf(QLatin1Char(' '));
        last.insert(time_at < 0 ? last.size() : time_at, QStringLiteral(" +%1").arg(more));
        if (const QString marked = shown.join(QLatin1Char('\n')); fits(marked))
            return {box, marked};
    }
    return {box, QStringLiteral("共%1节").arg(courses.size())};
}

QList<DayCellText::Line> DayCellText::lines() const
{
    QList<Line> out{day_.line};
    if (lunar_)
        out << lunar_->line;
    for (const Prepared& line : lines_)
        out << line.line;
    if (wrapped_)
        out << *wrapped_;
    return out;
}

QStringList DayCellText::texts() const
{
    QStringList out;
    for (const Line& line : lines())
        out << line.text;
    return out;
}

} // namespace brindle
