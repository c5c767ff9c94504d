#include "Calendar/app/single_measure_combo_box.h"

#include <QEvent>

namespace brindle {

// QComboBox works its minimum out when first asked and again only after a
// style change; the size hint, worked out again on every change of the
// items, font, icon size or placeholder while sized to the contents, holds
// that same measurement at that moment.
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
    if (event->type() == QEvent::StyleChange)
        minimum_ = QSize();
    QComboBox::changeEvent(event);
}

} // namespace brindle

#include "moc_single_measure_combo_box.cpp"
