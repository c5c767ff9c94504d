#include "contrast_probe.h"

#include "Calendar/app/month_grid_view.h"
#include "Calendar/core/color_contrast.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace brindle::test {
namespace {

QImage composed_over(const QImage& grabbed, const QColor& desktop)
{
    QImage out(grabbed.size(), QImage::Format_RGB32);
    out.fill(desktop);
    QPainter p(&out);
    p.drawImage(0, 0, grabbed);
    return out;
}

QString name_of(const QWidget* w, const QString& text)
{
    if (!w->objectName().isEmpty())
        return w->objectName() + QStringLiteral(" \"") + text.left(24) + QLatin1Char('"');
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + text.left(24) + QLatin1Char('"');
}

// The colours an icon is drawn in: each that covers a tenth of its solid
// pixels, else its commonest one. An icon reads when one of them (its fill
// or its outline) stands out.
std::vector<QColor> icon_inks(const QIcon& icon, const QSize& size)
{
    const QImage img = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    QHash<int, std::pair<int, QColor>> buckets;
    int solid = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            if (qAlpha(c) < 160)
                continue;
            ++solid;
            auto& bk = buckets[((qRed(c) >> 4) << 8) | ((qGreen(c) >> 4) << 4) | (qBlue(c) >> 4)];
            if (bk.first++ == 0)
                bk.second = QColor(qRed(c), qGreen(c), qBlue(c));
        }
    }
    std::vector<QColor> out;
    const std::pair<int, QColor>* commonest = nullptr;
    for (const auto& bk : buckets) {
        if (bk.first * 10 >= solid)
            out.push_back(bk.second);
        if (!commonest || bk.first > commonest->first)
            commonest = &bk;
    }
    // A many-coloured icon (a shaded folder) is read by its commonest colour.
    if (out.empty() && commonest)
        out.push_back(commonest->second);
    return out;
}

// Hands `take` each run of one colour in `r` (inside `img`, 32 bits a pixel)
// with its length: the grounds and drawn texts read are mostly long runs.
template <typename Take> void for_each_run(const QImage& img, const QRect& r, const Take& take)
{
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = r.left(); x <= r.right();) {
            const QRgb px = line[x];
            int run = 1;
            while (x + run <= r.right() && line[x + run] == px)
                ++run;
            take(px, run);
            x += run;
        }
    }
}

} // namespace

ContrastProbe::ContrastProbe(QWidget* top) : top_(top)
{
    const QImage grabbed = top->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    over_[0] = composed_over(grabbed, Qt::black);
    over_[1] = composed_over(grabbed, Qt::white);
}

QColor ContrastProbe::ground(int which, const QRect& rect) const
{
    const QImage& img = over_[which];
    // Borders and the text's own pixels are the minority of a control.
    const QRect r =
        (rect.width() > 8 && rect.height() > 8 ? rect.adjusted(2, 2, -2, -2) : rect).intersected(img.rect());
    buckets_.resize(1 << 15);
    for_each_run(img, r, [this](QRgb px, int run) {
        const int key = ((qRed(px) >> 3) << 10) | ((qGreen(px) >> 3) << 5) | (qBlue(px) >> 3);
        GroundBucket& bk = buckets_[key];
        if (bk.n == 0)
            counted_.push_back(key);
        bk.n += run;
        bk.r += qint64(qRed(px)) * run;
        bk.g += qint64(qGreen(px)) * run;
        bk.b += qint64(qBlue(px)) * run;
    });
    GroundBucket best;
    for (const int key : counted_) {
        if (buckets_[key].n > best.n)
            best = buckets_[key];
        buckets_[key] = GroundBucket();
    }
    counted_.clear();
    if (best.n == 0)
        return QColor();
    const double n = best.n;
    return QColor(qRound(double(best.r) / n), qRound(double(best.g) / n), qRound(double(best.b) / n));
}

double ContrastProbe::worst(const QColor& ink, const QRect& rect) const
{
    double ratio = 1e9;
    for (int which = 0; which < 2; ++which) {
        const QColor bg = ground(which, rect);
        if (bg.isValid())
            ratio = std::min(ratio, _contrast_ratio(_composed_over(ink, bg), bg));
    }
    return ratio;
}

namespace {

// Drawn at four times the size, the strokes have solid cores in the ink itself.
constexpr int kInkScale = 4;

// A text a widget paints and the box it is painted in (the widget's coordinates).
struct BoxedText {
    QRect box;
    QString text;
};
struct DrawnText {
    QRect box;
    QColor ink; // invalid when no solid colour is drawn there
    QString text;
};

// The part of a text's box (w's coordinates) its ink is read from: borders
// and padding left out.
QRect ink_area(const QWidget* w, const QRect& local)
{
    return local.adjusted(3, 2, -3, -2).intersected(w->rect());
}

// The part of a widget that holds the boxes of its texts, drawn at four
// times the size in one go.
struct DrawnPart {
    QRect part; // the widget's coordinates
    QImage image;
};

DrawnPart drawn_part(QWidget* w, const std::vector<BoxedText>& texts)
{
    DrawnPart out;
    for (const BoxedText& t : texts)
        out.part |= ink_area(w, t.box);
    if (out.part.isEmpty())
        return out;
    QPixmap big(out.part.size() * kInkScale);
    big.setDevicePixelRatio(kInkScale);
    big.fill(Qt::transparent);
    w->render(&big, QPoint(), QRegion(out.part), QWidget::DrawChildren);
    // Premultiplied, as drawn: a solid pixel reads the same either way, and
    // distinct colours stay distinct.
    out.image = big.toImage();
    return out;
}

// The colour the text in `local` (one of the boxes drawn) is drawn in, read
// from its pixels: for texts whose colour no palette reports.
QColor ink_in(const DrawnPart& drawn, const QWidget* w, const QRect& local)
{
    // The commonest solid colour that is not the box's ground.
    const QRect area = ink_area(w, local);
    const QRect r = QRect((area.topLeft() - drawn.part.topLeft()) * kInkScale, area.size() * kInkScale)
                        .intersected(drawn.image.rect());
    QHash<QRgb, int> count;
    for_each_run(drawn.image, r, [&count](QRgb px, int run) { count[px] += run; });
    QRgb ground = 0, ink = 0;
    int ground_n = 0, ink_n = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > ground_n) {
            ground = it.key();
            ground_n = it.value();
        }
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.key() != ground && qAlpha(it.key()) == 255 && it.value() > ink_n) {
            ink = it.key();
            ink_n = it.value();
        }
    return ink_n > 0 ? QColor::fromRgb(ink) : QColor();
}

// The texts `boxes_of` names in `w`, each with the colour it is drawn in.
// Drawing may lay the widget out anew (a header's deferred sizes): the boxes
// are taken again afterwards and read from a drawing that matches them.
template <typename BoxesOf> std::vector<DrawnText> drawn_inks(QWidget* w, const BoxesOf& boxes_of)
{
    const auto same_boxes = [](const std::vector<BoxedText>& a, const std::vector<BoxedText>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const BoxedText& x, const BoxedText& y) { return x.box == y.box; });
    };
    std::vector<BoxedText> texts = boxes_of();
    DrawnPart drawn = drawn_part(w, texts);
    for (int tries = 0; tries < 2; ++tries) {
        std::vector<BoxedText> after = boxes_of();
        if (same_boxes(after, texts))
            break;
        texts = std::move(after);
        drawn = drawn_part(w, texts);
    }
    std::vector<DrawnText> out;
    for (const BoxedText& t : texts)
        out.push_back({t.box, ink_in(drawn, w, t.box), t.text});
    return out;
}

} // namespace

void ContrastProbe::check(QWidget* w, std::vector<ContrastFinding>& out) const
{
    const QRect seen = w->visibleRegion().boundingRect();
    if (seen.isEmpty() || !w->isEnabled())
        return;
    const QPoint at = w->mapTo(top_, QPoint(0, 0));
    const QPalette& pal = w->palette();
    const double text_needed = kReadableContrast;
    auto report = [&](const QColor& ink, const QRect& local, const QString& text, double needed) {
        const QRect r = local.intersected(seen).translated(at);
        if (r.isEmpty() || !ink.isValid())
            return;
        const double ratio = worst(ink, r);
        if (ratio < needed)
            out.push_back({name_of(w, text), ratio, needed});
    };

    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (!label->text().trimmed().isEmpty() && label->pixmap().isNull())
            report(pal.color(QPalette::WindowText), label->contentsRect(), label->text(), text_needed);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (!button->text().trimmed().isEmpty())
            report(pal.color(button->foregroundRole()), button->rect(), button->text(), text_needed);
        else if (!button->icon().isNull()) {
            const QRect r = button->rect().intersected(seen).translated(at);
            double best = 0;
            for (const QColor& ink : icon_inks(button->icon(), button->iconSize()))
                best = std::max(best, worst(ink, r));
            if (!r.isEmpty() && best < 3.0)
                out.push_back({name_of(w, button->toolTip()), best, 3.0});
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (!combo->isEditable() && !combo->currentText().isEmpty()) {
            // The countdown boxes paint their centred text in a colour of their own.
            const QVariant centre = combo->property("_center_text_color");
            const QColor ink = centre.canConvert<QColor>() ? centre.value<QColor>() : pal.color(QPalette::ButtonText);
            report(ink, combo->rect(), combo->currentText(), text_needed);
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        if (!line->text().isEmpty())
            report(pal.color(QPalette::Text), line->rect(), line->text(), text_needed);
        else if (!line->placeholderText().isEmpty()) // the hint an empty box shows
            report(pal.color(QPalette::PlaceholderText), line->rect(), line->placeholderText(), text_needed);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        if (!plain->toPlainText().trimmed().isEmpty())
            report(pal.color(QPalette::Text), plain->viewport()->geometry(), plain->toPlainText(), text_needed);
        else if (!plain->placeholderText().isEmpty())
            report(pal.color(QPalette::PlaceholderText), plain->viewport()->geometry(), plain->placeholderText(),
                   text_needed);
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        if (!rich->toPlainText().trimmed().isEmpty())
            report(pal.color(QPalette::Text), rich->viewport()->geometry(), rich->toPlainText(), text_needed);
        else if (!rich->placeholderText().isEmpty())
            report(pal.color(QPalette::PlaceholderText), rich->viewport()->geometry(), rich->placeholderText(),
                   text_needed);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (!group->title().isEmpty())
            report(pal.color(QPalette::WindowText), QRect(0, 0, w->width(), w->fontMetrics().height() + 4),
                   group->title(), text_needed);
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            const QColor set = tabs->tabTextColor(i);
            report(set.isValid() ? set : pal.color(QPalette::WindowText), tabs->tabRect(i), tabs->tabText(i),
                   text_needed);
        }
    } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
        // The sections' text colour comes from the sheet's section rule,
        // which the palette does not show: it is read from the drawn text.
        const auto sections = [header, &seen] {
            std::vector<BoxedText> out;
            QAbstractItemModel* model = header->model();
            const bool across = header->orientation() == Qt::Horizontal;
            const QPoint vp = header->viewport()->mapTo(header, QPoint(0, 0));
            for (int i = 0; model && i < std::min(header->count(), 8); ++i) {
                const int section = header->logicalIndex(i);
                const QString text = model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
                if (header->isSectionHidden(section) || text.trimmed().isEmpty())
                    continue;
                const int from = header->sectionViewportPosition(section), size = header->sectionSize(section);
                const QRect box =
                    (across ? QRect(from, 0, size, header->height()) : QRect(0, from, header->width(), size))
                        .translated(vp)
                        .intersected(seen);
                if (box.width() >= 8 && box.height() >= 8)
                    out.push_back({box, text});
            }
            return out;
        };
        for (const auto& [box, ink, text] : drawn_inks(header, sections))
            report(ink, box, text, text_needed);
    } else if (auto* grid = qobject_cast<MonthGridView*>(w)) {
        // The day cells are painted, not widgets: each text in the colour
        // and font its cell paints it in, against the ground of its box.
        for (const auto& row : grid->cells())
            for (const CalendarCell* cell : row) {
                const QList<DayCellText::Line> lines = cell->text().lines();
                const QList<QRect> boxes = cell->text().boxes(cell->contents_rect());
                for (qsizetype i = 0; i < lines.size() && i < boxes.size(); ++i)
                    if (!lines[i].text.trimmed().isEmpty())
                        report(lines[i].color, boxes[i].translated(cell->geometry().topLeft()),
                               QStringLiteral("%1 %2").arg(cell->text().texts().value(0), lines[i].text),
                               kReadableContrast);
            }
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !qobject_cast<QHeaderView*>(w)) {
        // Each item's text in the colour its row is really drawn in (a
        // delegate may draw it in another shade than its data's), read from
        // the drawn pixels.
        const auto items = [view] {
            std::vector<BoxedText> out;
            QAbstractItemModel* model = view->model();
            if (!model)
                return out;
            const QPoint vp = view->viewport()->mapTo(view, QPoint(0, 0));
            for (int row = 0; row < std::min(model->rowCount(view->rootIndex()), 4); ++row)
                for (int col = 0; col < std::min(model->columnCount(view->rootIndex()), 6); ++col) {
                    const QModelIndex index = model->index(row, col, view->rootIndex());
                    const QString text = index.data(Qt::DisplayRole).toString();
                    if (text.trimmed().isEmpty())
                        continue;
                    QRect box = view->visualRect(index).translated(vp);
                    // An item's check box and icon are not its text.
                    if (index.data(Qt::CheckStateRole).isValid())
                        box.setLeft(box.left() + view->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8);
                    if (index.data(Qt::DecorationRole).isValid())
                        box.setLeft(box.left() + view->iconSize().width() + 6);
                    out.push_back({box, text});
                }
            return out;
        };
        for (const auto& [box, ink, text] : drawn_inks(w, items))
            report(ink, box, text, text_needed);
    }
}

std::vector<ContrastFinding> ContrastProbe::findings_under(QWidget* root) const
{
    std::vector<ContrastFinding> out;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all)
        if (w->isVisibleTo(top_) && w->window() == top_)
            check(w, out);
    return out;
}

} // namespace brindle::test
