#include "Calendar/app/single_layout_label.h"

#include <QEvent>
#include <QStyle>
#include <QTextDocument>

namespace brindle {

SingleLayoutLabel::SingleLayoutLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { }

SingleLayoutLabel::SingleLayoutLabel(QWidget* parent) : QLabel(parent) { }

QSize SingleLayoutLabel::sizeHint() const
{
    ensurePolished();
    if (!is_one_line_text()) {
        size_ = QSize();
        return QLabel::sizeHint();
    }
    return measured_size(false);
}

// For one line the natural, widest and narrowest layouts QLabel compares
// are one size, so the minimum is the natural size.
QSize SingleLayoutLabel::minimumSizeHint() const
{
    ensurePolished();
    if (!is_one_line_text()) {
        size_ = QSize();
        return QLabel::minimumSizeHint();
    }
    return measured_size(true);
}

QSize SingleLayoutLabel::measured_size(bool policy_changes) const
{
    Inputs in = current_inputs();
    if (size_.isValid() && in == measured_ && !(policy_changes && measured_policy_ != sizePolicy()))
        return size_;
    size_ = measure(in);
    measured_ = std::move(in);
    measured_policy_ = sizePolicy();
    return size_;
}

void SingleLayoutLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        size_ = QSize();
    QLabel::changeEvent(event);
}

// Plain text on one line, drawn by QLabel itself (no text document): no
// wrapping, no rich text, no selection, no '&' a mnemonic could take. A
// label's text is empty whenever it shows a picture or a movie.
bool SingleLayoutLabel::is_one_line_text() const
{
    const QString& t = text();
    if (t.isEmpty() || wordWrap() || t.contains(u'&'))
        return false;
    if (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
        return false;
    const Qt::TextFormat format = textFormat();
    return format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(t));
}

SingleLayoutLabel::Inputs SingleLayoutLabel::current_inputs() const
{
    return Inputs{text(), font(), alignment(), indent(), margin(), frameWidth(), contentsMargins()};
}

// QLabel's natural size of a one-line text: the text's bounding box in a
// 2000-pixel box (or the minimum width) less the margins, with the
// alignment's flags but not its centring, then the indent, margins and
// minimum size around it.
QSize SingleLayoutLabel::measure(const Inputs& in) const
{
    const QFontMetrics fm = fontMetrics();
    const Qt::LayoutDirection direction = in.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int align = int(QStyle::visualAlignment(direction, QFlag(int(in.alignment) | Qt::TextExpandTabs)));
    int hextra = 2 * in.margin;
    int vextra = hextra;
    int indent_px = in.indent;
    if (indent_px < 0 && in.frame_width)
        indent_px = fm.horizontalAdvance(u'x') - in.margin * 2;
    if (indent_px > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            hextra += indent_px;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            vextra += indent_px;
    }
    const QSize contents_margin(in.contents.left() + in.contents.right(), in.contents.top() + in.contents.bottom());
    const int flags = align & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const QSize minimum = minimumSize();
    const int width = (minimum.width() > 0 ? minimum.width() : 2000) - (hextra + contents_margin.width());
    const QRect box = fm.boundingRect(0, 0, width, 2000, flags, in.text);
    return (QSize(box.width() + hextra, box.height() + vextra) + contents_margin).expandedTo(minimum);
}

} // namespace brindle

#include "moc_single_layout_label.cpp"
