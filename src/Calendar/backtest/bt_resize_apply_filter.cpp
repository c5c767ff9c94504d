#include "Calendar/backtest/bt_resize_apply_filter.h"

#include "Calendar/core/crash_log.h"

#include <QEvent>

#include <cxxabi.h>

namespace brindle {

BtResizeApplyFilter::BtResizeApplyFilter(std::function<void()> cb, QObject* parent)
    : QObject(parent), cb_(std::move(cb))
{
}

bool BtResizeApplyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && cb_) {
        try {
            cb_();
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            // A failed re-spread leaves the old widths; the table still resizes.
            _log_exc(QStringLiteral("BtResizeApplyFilter.eventFilter"));
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace brindle

#include "moc_bt_resize_apply_filter.cpp"
