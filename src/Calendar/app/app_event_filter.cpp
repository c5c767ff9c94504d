#include "Calendar/app/app_event_filter.h"

#include "Calendar/app/tip_window.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QHelpEvent>
#include <QWidget>

namespace brindle {

AppEventFilter::AppEventFilter(QObject* parent) : QObject(parent) { }

AppEventFilter::~AppEventFilter()
{
    delete fm_tip_.data(); // a top-level window of its own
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
    if (type == QEvent::Resize && routes_.fm_grid && watched == routes_.fm_grid()) {
        if (routes_.fm_grid_resized)
            routes_.fm_grid_resized();
        return false;
    }
    return QObject::eventFilter(watched, event);
}

void AppEventFilter::_show_fm_tip(const QString& text)
{
    if (text.isEmpty())
        return;
    if (!fm_tip_)
        fm_tip_ = new TipWindow;
    fm_tip_->show_at(text, QCursor::pos());
}

TipWindow* AppEventFilter::tip() const
{
    return fm_tip_.data();
}

void AppEventFilter::hide_tip()
{
    if (fm_tip_ && fm_tip_->isVisible())
        fm_tip_->hide();
}

} // namespace brindle

#include "moc_app_event_filter.cpp"
