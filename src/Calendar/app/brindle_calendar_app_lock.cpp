// The window lock: one stored flag (window_locked) that the frameless move
// and resize handling obeys, the lock button that shows it, and the change of
// the native window, applied from a clean event-loop turn and held back while
// a modal dialog runs.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/app_event_filter.h"

#include "Calendar/app/window_lock_ops.h"
#include "Calendar/core/config.h"
#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/skin_inks.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "uiset/title_bar_icons.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QEvent>
#include <QPushButton>
#include <QToolTip>

#include <chrono>
#include <cmath>

namespace brindle {

namespace {

double lock_clock_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr int kLockTransientDelays[] = {0, 150, 350, 600, 1000, 1600};
constexpr int kMaxModalWaits = 30;

template <class F> void lock_guarded_step(const char* tag, F&& step)
{
    try {
        step();
    } catch (...) {
        _log_exc(QString::fromLatin1(tag));
    }
}

} // namespace

void BrindleCalendarApp::set_window_lock_ops(std::unique_ptr<WindowLockOps> ops)
{
    lock_ops_ = std::move(ops);
}

unsigned long long BrindleCalendarApp::_window_hwnd()
{
    try {
        return lock_ops_ ? lock_ops_->handle() : 0;
    } catch (...) {
        return 0;
    }
}

bool BrindleCalendarApp::_dock_to_desktop(bool on)
{
    if (_window_hwnd() == 0)
        return false;
    try {
        if (!on) {
            pinned_rect_.reset();
            _refresh_lock_visual();
            return true;
        }
        pinned_rect_ = frameGeometry();
        lock_ops_->ensure_locked_form();
        lock_ops_->detach_from_parent();
        if (lock_ops_->is_minimized())
            lock_ops_->show_no_activate();
        _refresh_lock_visual();
        return true;
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("切换锁定状态失败: %1").arg(QString::fromUtf8(e.what())));
        _log_exc(QStringLiteral("desktop_dock"));
        return false;
    }
}

void BrindleCalendarApp::_refresh_lock_visual()
{
    lock_guarded_step("lock_visual", [this] { update_lock_button(); });
    lock_guarded_step("lock_repaint", [this] {
        if (ui_.lock_btn) {
            ui_.lock_btn->update();
            ui_.lock_btn->repaint();
        }
        repaint();
    });
}

void BrindleCalendarApp::update_lock_button()
{
    if (!ui_.lock_btn)
        return;
    const bool locked = _window_locked();
    const QColor c = title_text_of(*config_);
    const int side = _icon_btn_d();
    const Json alpha_value = config_->get("title_alpha", 255);
    const int ta = alpha_value.is_number() ? int(std::trunc(alpha_value.get<double>())) : 255;
    const QString mixed = QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(ta);

    ui_.lock_btn->setFixedSize(side, side);
    ui_.lock_btn->setIconSize(QSize(side, side));
    ui_.lock_btn->setIcon(create_lock_icon(c, locked, side, devicePixelRatioF()));
    set_widget_style_sheet(
        ui_.lock_btn,
        QStringLiteral("QPushButton { color: %1; background-color: transparent; border: none; "
                       "border-radius: 5px; }QPushButton:hover { background-color: rgba(%2, %3, %4, 80); "
                       "border-color: %1; }")
            .arg(mixed)
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue()));
    ui_.lock_btn->setToolTip(locked ? QStringLiteral("解锁窗口位置")
                                    : QStringLiteral("锁定窗口位置 (%1)").arg(_lock_hotkey_hint()));
}

void BrindleCalendarApp::toggle_window_lock()
{
    const bool now_locked = !_window_locked();
    set_setting_or_tell(this, *config_, "window_locked", now_locked, QStringLiteral("窗口锁定"));
    if (ui_.status_label)
        ui_.status_label->setText(now_locked ? QStringLiteral("窗口已锁定 (%1 解锁)").arg(_lock_hotkey_hint())
                                             : QStringLiteral("窗口已解锁 (%1 锁定)").arg(_lock_hotkey_hint()));
    _refresh_lock_visual();
    _defer(
        0, [this] { _pin_desktop_lock_current(); }, QStringLiteral("desk_pin"));
}

void BrindleCalendarApp::_apply_locked_state_on_startup()
{
    if (!_window_locked())
        return;
    if (ui_.status_label)
        ui_.status_label->setText(QStringLiteral("窗口已锁定 (%1 解锁)").arg(_lock_hotkey_hint()));
    _defer(
        0, [this] { _pin_desktop_lock_current(); }, QStringLiteral("desk_pin"));
}

void BrindleCalendarApp::_pin_desktop_lock_current()
{
    _pin_desktop_lock(_window_locked());
}

bool BrindleCalendarApp::_pin_desktop_lock_deferred_ok()
{
    QWidget* modal = nullptr;
    try {
        modal = QApplication::activeModalWidget();
    } catch (...) {
        modal = nullptr;
    }
    if (!modal || pin_wait_modal_ >= kMaxModalWaits)
        return true;
    ++pin_wait_modal_;
    _defer(
        60, [this] { _pin_desktop_lock_current(); }, QStringLiteral("desk_pin"));
    return false;
}

bool BrindleCalendarApp::_pin_desktop_lock(bool on)
{
    try {
        if (!_pin_desktop_lock_deferred_ok())
            return true; // retried once the modal dialog has closed
        pin_wait_modal_ = 0;
        user_minimized_ = false;
        pinned_rect_.reset();
        _dock_to_desktop(on);
        _refresh_lock_visual();
        for (int i = 0; i < 6; ++i)
            _defer(
                kLockTransientDelays[i], [this] { _lock_clear_transient_ui(); },
                QStringLiteral("lock_transient_%1").arg(i));
        if (!on)
            _defer(
                260, [this] { _lock_input_selfheal(); }, QStringLiteral("lock_selfheal"));
        return true;
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("锁定窗口失败: %1").arg(QString::fromUtf8(e.what())));
        _log_exc(QStringLiteral("desktop_pin"));
        return false;
    }
}

void BrindleCalendarApp::_lock_clear_transient_ui()
{
    lock_guarded_step("lock_hover_release", [this] {
        if (!ui_.lock_btn || !ui_.lock_btn->testAttribute(Qt::WA_UnderMouse))
            return;
        bool inside = false;
        try {
            inside = ui_.lock_btn->rect().contains(ui_.lock_btn->mapFromGlobal(QCursor::pos()));
        } catch (...) {
            inside = false;
        }
        if (inside)
            return;
        ui_.lock_btn->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(ui_.lock_btn, &leave);
        ui_.lock_btn->update();
    });
    lock_guarded_step("lock_tooltip_hide", [] { QToolTip::hideText(); });
    lock_guarded_step("lock_tip_hide", [this] {
        if (app_events_)
            app_events_->hide_tip();
    });
}

void BrindleCalendarApp::_lock_input_selfheal()
{
    // Releases a stuck mouse grab and repaints. A dialog the user has open is
    // left alone: closing it would throw away what was typed into it.
    try {
        if (QWidget* grabber = QWidget::mouseGrabber(); grabber && grabber != this)
            grabber->releaseMouse();
        _lock_clear_transient_ui();
        if (_window_hwnd() != 0)
            lock_ops_->enable_input();
        repaint();
    } catch (...) {
        _log_exc(QStringLiteral("lock_input_selfheal"));
    }
}

void BrindleCalendarApp::_on_minimize_clicked()
{
    user_minimized_ = true;
    if (_window_locked()) {
        lock_minimize_at_ = lock_clock_seconds();
        if (_window_hwnd() != 0) {
            try {
                if (lock_ops_->minimize())
                    return;
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("BrindleCalendarApp._on_minimize_clicked"));
            }
        }
    }
    showMinimized();
}

} // namespace brindle
