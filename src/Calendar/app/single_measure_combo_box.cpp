#include "Calendar/app/single_measure_combo_box.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace brindle {

SingleMeasureComboBox::SingleMeasureComboBox(QWidget* parent) : QComboBox(parent) { }

SingleMeasureComboBox::~SingleMeasureComboBox() = default;

namespace {

bool measured_here(QComboBox::SizeAdjustPolicy policy)
{
    return policy == QComboBox::AdjustToContents || policy == QComboBox::AdjustToMinimumContentsLengthWithIcon;
}

} // namespace

QComboBox::SizeAdjustPolicy SingleMeasureComboBox::measured_policy() const
{
    return sizeAdjustPolicy();
}

QSize SingleMeasureComboBox::sizeHint() const
{
    if (!measured_here(measured_policy()))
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
// measurement at that moment. So does the size hint of a box sized to its
// minimum contents length, whose minimum is the same measurement: this box
// keeps it as QComboBox would while QComboBox is not told that sizing.
QSize SingleMeasureComboBox::minimumSizeHint() const
{
    const QComboBox::SizeAdjustPolicy policy = measured_policy();
    const bool by_contents = policy == QComboBox::AdjustToContents && minimumContentsLength() == 0;
    const bool by_length_unknown_to_qt =
        policy == QComboBox::AdjustToMinimumContentsLengthWithIcon && policy != sizeAdjustPolicy();
    if (!by_contents && !by_length_unknown_to_qt)
        return QComboBox::minimumSizeHint();
    if (!minimum_.isValid())
        minimum_ = sizeHint();
    return minimum_;
}

void SingleMeasureComboBox::changeEvent(QEvent* event)
{
    forget_measurements(event->type());
    QComboBox::changeEvent(event);
}

void SingleMeasureComboBox::forget_measurements(QEvent::Type type)
{
    if (type == QEvent::StyleChange) {
        hint_ = QSize();
        minimum_ = QSize();
    } else if (type == QEvent::FontChange) {
        hint_ = QSize();
    }
}

SingleMeasureComboBox::Inputs SingleMeasureComboBox::current_inputs() const
{
    Inputs in{measured_policy(), font(), iconSize(), minimumContentsLength(), {}, {}};
    if (in.policy == QComboBox::AdjustToMinimumContentsLengthWithIcon)
        return in; // the items' texts take no part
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
// then the style's frame and margins around it. Sized to the minimum
// contents length with an icon's room, the items are not measured and the
// icon's room is always there.
QSize SingleMeasureComboBox::measure(const Inputs& in) const
{
    const QFontMetrics fm = fontMetrics();
    QSize size;
    const bool by_length = in.policy == QComboBox::AdjustToMinimumContentsLengthWithIcon;
    const bool has_icon = by_length || in.icons.contains(true);
    if (by_length) {
        // Only the length below counts.
    } else if (in.texts.isEmpty()) {
        size.rwidth() = 7 * fm.horizontalAdvance(u'x');
    } else {
        for (qsizetype i = 0; i < in.texts.size(); ++i)
            size.rwidth() =
                std::max(size.width(),
                         fm.boundingRect(in.texts.at(i)).width() + (in.icons.at(i) ? in.icon_size.width() + 4 : 0));
    }
    if (in.minimum_contents_length > 0)
        size.rwidth() = std::max(size.width(),
                                 in.minimum_contents_length * fm.horizontalAdvance(u'X')
                                     + (has_icon ? in.icon_size.width() + 4 : 0));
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
