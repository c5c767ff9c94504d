#include "Calendar/app/single_measure_combo_box.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace brindle {

SingleMeasureComboBox::SingleMeasureComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

SingleMeasureComboBox::~SingleMeasureComboBox() = default;

QSize SingleMeasureComboBox::sizeHint() const
{
    if (sizeAdjustPolicy() != QComboBox::AdjustToContents)
        return QComboBox::sizeHint();
    Inputs in = current_inputs();
    if (hint_.isValid() && in == measured_)
        return hint_;
    hint_ = measure(in);
    measured_ = std::move(in);
    return hint_;
}

// QComboBox works its minimum out when first asked and again only after a
// style change; the size hint, worked out again on every change of the
// items, font or icon size while sized to the contents, holds that same
// measurement at that moment.
QSize SingleMeasureComboBox::minimumSizeHint() const
{
    if (sizeAdjustPolicy() != QComboBox::AdjustToContents || minimumContentsLength() != 0)
        return QComboBox::minimumSizeHint();
    if (!minimum_.isValid())
        minimum_ = sizeHint();
    return minimum_;
}

void SingleMeasureComboBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange) {
        hint_ = QSize();
        minimum_ = QSize();
    } else if (event->type() == QEvent::FontChange) {
        hint_ = QSize();
    }
    QComboBox::changeEvent(event);
}

SingleMeasureComboBox::Inputs SingleMeasureComboBox::current_inputs() const
{
    Inputs in{font(), iconSize(), minimumContentsLength(), {}, {}};
    in.texts.reserve(count());
    in.icons.reserve(count());
    for (int i = 0; i < count(); ++i) {
        in.texts << itemText(i);
        in.icons << !itemIcon(i).isNull();
    }
    return in;
}

// QComboBox's size hint when sized to its contents: the widest item (an
// icon adds its width and 4), at least the minimum contents length in
// 'X's and the placeholder, one line of the font high (at least 14) plus 2,
// then the style's frame and margins around it.
QSize SingleMeasureComboBox::measure(const Inputs& in) const
{
    const QFontMetrics fm = fontMetrics();
    QSize size;
    const bool has_icon = in.icons.contains(true);
    if (in.texts.isEmpty())
        size.rwidth() = 7 * fm.horizontalAdvance(u'x');
    else if (!has_icon)
        for (const QString& text : in.texts)
            size.rwidth() = std::max(size.width(), fm.boundingRect(text).width());
    else
        for (qsizetype i = 0; i < in.texts.size(); ++i)
            size.rwidth() = std::max(size.width(), fm.boundingRect(in.texts.at(i)).width() +
                                                       (in.icons.at(i) ? in.icon_size.width() + 4 : 0));
    if (in.minimum_contents_length > 0)
        size.rwidth() = std::max(size.width(), in.minimum_contents_length * fm.horizontalAdvance(u'X') +
                                                   (has_icon ? in.icon_size.width() + 4 : 0));
    const QString placeholder = placeholderText();
    if (!placeholder.isEmpty())
        size.rwidth() = std::max(size.width(), fm.boundingRect(placeholder).width());
    size.setHeight(std::max(qCeil(QFontMetricsF(fm).height()), 14) + 2);
    if (has_icon)
        size.setHeight(std::max(size.height(), in.icon_size.height() + 2));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, size, this);
}

} // namespace brindle

#include "moc_single_measure_combo_box.cpp"
