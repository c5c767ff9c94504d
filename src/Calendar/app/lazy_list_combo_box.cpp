#include "Calendar/app/lazy_list_combo_box.h"

#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QChildEvent>

namespace brindle {

LazyListComboBox::LazyListComboBox(QComboBox::SizeAdjustPolicy sizing, QWidget* parent)
    : SingleMeasureComboBox(parent), sizing_(sizing)
{
    // Sized to its contents, QComboBox asks for a new layout on every change
    // of its rows; this box does while it keeps the sizing to itself.
    QAbstractItemModel* rows = model();
    const auto rows_changed = [this] {
        if (!has_list_)
            updateGeometry();
    };
    connect(rows, &QAbstractItemModel::rowsInserted, this, rows_changed);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, rows_changed);
    connect(rows, &QAbstractItemModel::dataChanged, this, rows_changed);
    connect(rows, &QAbstractItemModel::modelReset, this, rows_changed);
}

LazyListComboBox::~LazyListComboBox() = default;

void LazyListComboBox::set_list_setup(std::function<void(QAbstractItemView*)> setup)
{
    setup_ = std::move(setup);
    if (finished_ && setup_)
        setup_(view());
}

void LazyListComboBox::showPopup()
{
    make_list();
    SingleMeasureComboBox::showPopup();
    if (centre_current_ && view()->isVisible())
        view()->scrollTo(view()->currentIndex(), QAbstractItemView::PositionAtCenter);
}

QComboBox::SizeAdjustPolicy LazyListComboBox::measured_policy() const
{
    return finished_ ? sizeAdjustPolicy() : sizing_;
}

bool LazyListComboBox::event(QEvent* event)
{
    // QComboBox's list lives in a pop-up frame, the box's only pop-up child.
    // It is still being made when it arrives: the rest waits for the next
    // turn of the event loop (or for make_list, whichever comes first).
    if (!has_list_ && event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType() && (static_cast<QWidget*>(child)->windowType() == Qt::Popup)) {
            has_list_ = true;
            QMetaObject::invokeMethod(
                this, [this] { finish_list(); }, Qt::QueuedConnection);
        }
    }
    return SingleMeasureComboBox::event(event);
}

void LazyListComboBox::changeEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (!has_list_ && (type == QEvent::FontChange || type == QEvent::StyleChange)) {
        // QComboBox would make the list to hand it the change; the list
        // takes the box's font and style when it is made.
        forget_measurements(type);
        QWidget::changeEvent(event);
        return;
    }
    SingleMeasureComboBox::changeEvent(event);
}

void LazyListComboBox::make_list()
{
    if (!has_list_)
        view(); // QComboBox makes it here
    finish_list();
}

void LazyListComboBox::finish_list()
{
    if (finished_)
        return;
    finished_ = true;
    // What QComboBox does to its list for a new style and a new font.
    QEvent style_change(QEvent::StyleChange);
    SingleMeasureComboBox::changeEvent(&style_change);
    QEvent font_change(QEvent::FontChange);
    SingleMeasureComboBox::changeEvent(&font_change);
    setSizeAdjustPolicy(sizing_);
    // The list opens in a frame of its own, a window: a corner radius it
    // takes from the window's rounded ground would leave its corners
    // unpainted, black over any desktop.
    if (QWidget* frame = view()->parentWidget())
        set_widget_style_sheet(frame, QStringLiteral("QFrame { border-radius: 0px; }"));
    if (setup_)
        setup_(view());
}

} // namespace brindle

#include "moc_lazy_list_combo_box.cpp"
