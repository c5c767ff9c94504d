#include "Calendar/app/app_event_filter.h"

#include "Calendar/app/tip_window.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QHelpEvent>
#include <QWidget>

namespace brindle {

AppEventFilter::AppEventFilter(QObject* parent) : QObject(parent) {}

AppEventFilter::~AppEventFilter()
{
    delete _fm_tip.data();  // a top-level window of its own
}

QString AppEventFilter::_tooltip_for(QObject* watched, const QPoint& pos)
{
    QString text;
    if (auto* widget = qobject_cast<QWidget*>(watched))
        text = widget->toolTip();
    else if (watched)
        text = watched->property("toolTip").toString();
    if (!text.isEmpty())
        return text;
    QObject* node = watched;
    for (int up = 0; node && up <= 8; ++up, node = node->parent()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(node)) {
            const QModelIndex index = view->indexAt(pos);
            return index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
        }
    }
    return {};
}

bool AppEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolTip) {
        const QString text = _tooltip_for(watched, static_cast<QHelpEvent*>(event)->pos());
        if (text.isEmpty())
            return false;
        _show_fm_tip(text);
        return true;
    }
    if (type == QEvent::Leave || type == QEvent::MouseButtonPress) {
        hide_tip();
        return false;
    }
    if (type == QEvent::Resize && routes.fm_grid && watched == routes.fm_grid()) {
        if (routes.fm_grid_resized)
            routes.fm_grid_resized();
        return false;
    }
    return QObject::eventFilter(watched, event);
}

void AppEventFilter::_show_fm_tip(const QString& text)
{
    if (text.isEmpty())
        return;
    if (!_fm_tip)
        _fm_tip = new TipWindow;
    _fm_tip->show_at(text, QCursor::pos());
}

TipWindow* AppEventFilter::tip() const
{
    return _fm_tip.data();
}

void AppEventFilter::hide_tip()
{
    if (_fm_tip && _fm_tip->isVisible())
        _fm_tip->hide();
}

} // namespace brindle

#include "moc_app_event_filter.cpp"
