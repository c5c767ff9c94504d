#include "Calendar/app/center_combo.h"

#include "Calendar/core/crash_log.h"

#include <QPainter>
#include <QStyleOptionComboBox>

namespace brindle {

QColor CenterCombo::center_text_color() const
{
    const QVariant v = property("_center_text_color");
    if (v.canConvert<QColor>() && v.metaType() == QMetaType::fromType<QColor>()) {
        const QColor c = v.value<QColor>();
        if (c.isValid())
            return c;
    }
    return palette().color(QPalette::WindowText);
}

void CenterCombo::paintEvent(QPaintEvent* event)
{
    try {
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        opt.currentText.clear();
        QPainter painter(this);
        style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &painter, this);
        style()->drawControl(QStyle::CE_ComboBoxLabel, &opt, &painter, this);
        const QString text = currentText();
        if (!text.isEmpty()) {
            painter.setPen(center_text_color());
            painter.drawText(rect(), Qt::AlignCenter, text);
        }
    } catch (...) {
        _log_exc(QStringLiteral("CenterCombo.paintEvent"));
        LazyListComboBox::paintEvent(event);
    }
}

} // namespace brindle

#include "moc_center_combo.cpp"
