#include "schedule_mode/ui/center_combo.h"

#include "schedule_mode/ui/center_item_delegate.h"
#include "schedule_mode/ui/name_mark_elide.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionComboBox>

namespace brindle::schedule_mode {

namespace center_combo_detail {

// Keeps the label clear of the frame's inner edge.
constexpr int kLabelInset = 2;

} // namespace center_combo_detail

CenterCombo* CenterCombo::setup_center()
{
    setItemDelegate(new CenterItemDelegate(this));
    if (QAbstractItemView* list = view())
        list->setTextElideMode(Qt::ElideLeft);
    return this;
}

bool CenterCombo::event(QEvent* event)
{
    // Set as the tip is asked for: entries are marked and renamed in place.
    if (event->type() == QEvent::ToolTip)
        setToolTip(current_tip());
    return QComboBox::event(event);
}

QString CenterCombo::current_tip() const
{
    const QString name = currentData(Qt::UserRole).toString();
    if (name.isEmpty())
        return {};
    const QString about = itemData(currentIndex(), Qt::ToolTipRole).toString();
    return about.isEmpty() ? name : name + QLatin1Char('\n') + about;
}

void CenterCombo::paintEvent(QPaintEvent* event)
{
    using center_combo_detail::kLabelInset;
    try {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QString text = option.currentText;
        option.currentText.clear();
        QPainter painter(this);
        style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
        if (!text.isEmpty()) {
            const QRect field = style()
                                    ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
                                    .adjusted(kLabelInset, 0, -kLabelInset, 0);
            if (field.width() > 2 * kLabelInset) {
                // A file name too wide keeps its end (the file's own name and
                // type) and loses its start to an ellipsis; a mark after it
                // is shortened first.
                const QString shown =
                    elide_keeping_name(fontMetrics(), text, currentData(NAME_MARK_ROLE).toString(), field.width());
                painter.setClipRect(field, Qt::IntersectClip);
                style()->drawItemText(&painter, field, Qt::AlignCenter, palette(), isEnabled(), shown,
                                      QPalette::ButtonText);
            }
        }
    } catch (...) {
        QComboBox::paintEvent(event);
    }
}

} // namespace brindle::schedule_mode

#include "moc_center_combo.cpp"
