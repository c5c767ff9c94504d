#include "Calendar/filesearch/edit_opaque_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace brindle {

namespace edit_opaque_delegate_detail {

// A few screens of distinct cells; past that the cache starts over.
constexpr int kMaxCachedLines = 4096;

} // namespace edit_opaque_delegate_detail

EditOpaqueDelegate::EditOpaqueDelegate(QAbstractItemView* view, QObject* parent)
    : QStyledItemDelegate(parent), view_(view)
{
}

void EditOpaqueDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The editing flag of the style option is not set here: ask the view.
    QWidget* editor = view_ ? view_->indexWidget(index) : nullptr;
    if (editor && editor->isVisible()) {
        painter->save();
        painter->fillRect(option.rect, QColor(0xff, 0xff, 0xff));
        painter->restore();
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool plain_line = !(opt.features & QStyleOptionViewItem::WrapText) && opt.textElideMode == Qt::ElideRight
        && !opt.text.contains(QLatin1Char('\n')) && !(opt.state & QStyle::State_Editing);
    if (!cached_text_ || opt.text.isEmpty() || !plain_line) {
        QStyledItemDelegate::paint(painter, option, index);
        draw_check_box(painter, opt);
        return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The style draws all but the text; the text goes where the style puts it.
    QStyleOptionViewItem bare = opt;
    bare.text.clear();
    bare.features &= ~QStyleOptionViewItem::HasDisplay;
    const QRect text_rect = style->subElementRect(QStyle::SE_ItemViewItemText, &bare, widget);
    style->drawControl(QStyle::CE_ItemViewItem, &bare, painter, widget);
    draw_check_box(painter, opt);
    draw_text(painter, opt, text_rect);
}

void EditOpaqueDelegate::draw_check_box(QPainter* painter, const QStyleOptionViewItem& opt) const
{
    if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator))
        return;
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    if (box.width() < 4 || box.height() < 4)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(box, QColor(0xff, 0xff, 0xff));
    painter->setPen(QPen(QColor(0x8a, 0x8a, 0x8a), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    if (opt.checkState != Qt::Unchecked) {
        QPen mark(QColor(0x33, 0x33, 0x33), 2);
        mark.setCapStyle(Qt::FlatCap);
        mark.setJoinStyle(Qt::MiterJoin);
        painter->setPen(mark);
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QRectF in = QRectF(box).adjusted(3, 3, -3, -3);
        if (opt.checkState == Qt::PartiallyChecked) {
            painter->drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
        } else {
            const QPointF knee(in.left() + in.width() * 0.38, in.bottom() - in.height() * 0.1);
            painter->drawLine(QPointF(in.left(), in.center().y()), knee);
            painter->drawLine(knee, QPointF(in.right(), in.top() + in.height() * 0.1));
        }
    }
    painter->restore();
}

void EditOpaqueDelegate::draw_text(QPainter* painter, const QStyleOptionViewItem& opt, const QRect& rect) const
{
    using namespace edit_opaque_delegate_detail;
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect text_rect = rect.adjusted(margin, 0, -margin, 0);
    if (text_rect.width() <= 0)
        return;
    const QString key =
        QString::number(text_rect.width()) + QLatin1Char('\x1f') + opt.font.key() + QLatin1Char('\x1f') + opt.text;
    auto it = lines_.constFind(key);
    if (it == lines_.cend()) {
        if (lines_.size() >= kMaxCachedLines)
            lines_.clear();
        const QFontMetricsF fm(opt.font);
        Line line;
        line.text.setTextFormat(Qt::PlainText);
        line.text.setText(fm.elidedText(opt.text, Qt::ElideRight, text_rect.width()));
        line.text.prepare(QTransform(), opt.font);
        // The style places the line by the height of the whole text, which
        // grows where a fallback font (Chinese names) is taller.
        QTextLayout whole(opt.text, opt.font);
        QTextOption one_line;
        one_line.setWrapMode(QTextOption::ManualWrap);
        whole.setTextOption(one_line);
        whole.beginLayout();
        QTextLine first = whole.createLine();
        first.setLineWidth(text_rect.width());
        whole.endLayout();
        line.size = QSizeF(line.text.size().width(), first.isValid() ? first.height() : fm.height());
        it = lines_.insert(key, line);
    }
    QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    // Placed as the style places a laid-out line: fractional widths kept.
    const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
    QPointF at(text_rect.x(), text_rect.y());
    if (align & Qt::AlignRight)
        at.rx() += text_rect.width() - it->size.width();
    else if (align & Qt::AlignHCenter)
        at.rx() += (text_rect.width() - it->size.width()) / 2;
    const int line_h = qCeil(it->size.height());
    if (align & Qt::AlignBottom)
        at.ry() += text_rect.height() - line_h;
    else if (align & Qt::AlignVCenter)
        at.ry() += (text_rect.height() - line_h) / 2;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(
        opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->drawStaticText(at, it->text);
    painter->restore();
}

} // namespace brindle

#include "moc_edit_opaque_delegate.cpp"
