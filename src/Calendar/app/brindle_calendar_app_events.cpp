// The window's frame look (translucent body, title bar colour, maximise
// button) and its show, resize, state and activation handling. Handlers only
// file follow-ups on the deferral queue, so a burst of events runs each
// follow-up once, after the burst.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/core/window_config.h"

#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/skin_inks.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "uiset/title_bar_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include <chrono>
#include <cmath>

namespace brindle {

namespace {

QColor config_color(const Json& v, const char* fallback)
{
    QColor c(v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromLatin1(fallback));
    return c.isValid() ? c : QColor(QString::fromLatin1(fallback));
}

int config_alpha(const Json& v, int fallback)
{
    return v.is_number() ? std::clamp(int(std::trunc(v.get<double>())), 0, 255) : fallback;
}

QString rgba_sheet(const QColor& c, int alpha)
{
    return QStringLiteral("background-color: rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(alpha);
}

double events_clock_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

QString BrindleCalendarApp::_window_background_sheet() const
{
    // The user's own colour and alpha, as they are: the texts on it take readable shades instead.
    const QColor bg = config_color(config_->get("window_bg_color"), "#f0f0f0");
    return rgba_sheet(bg, config_alpha(config_->get("window_alpha"), 200)) + QStringLiteral("; border-radius: 10px;");
}

QString BrindleCalendarApp::_title_bar_sheet() const
{
    const QColor title = config_color(config_->get("title_bg_color"), "#d0d0d0");
    return rgba_sheet(title, config_alpha(config_->get("title_bg_alpha"), 255)) + QStringLiteral(";");
}

void BrindleCalendarApp::update_window_background()
{
    set_widget_style_sheet(ui_.central, _window_background_sheet());
    features_.styles->apply_styles();
    set_widget_style_sheet(ui_.title_bar, _title_bar_sheet());
}

void BrindleCalendarApp::toggle_maximize()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void BrindleCalendarApp::update_maximize_button()
{
    if (!ui_.max_btn)
        return;
    const QColor color = title_text_of(*config_);
    const int side = _icon_btn_d();
    ui_.max_btn->setIconSize(QSize(side, side));
    if (isMaximized()) {
        ui_.max_btn->setIcon(create_restore_icon(color, side));
        ui_.max_btn->setToolTip(QStringLiteral("还原"));
    } else {
        ui_.max_btn->setIcon(create_maximize_icon(color, side));
        ui_.max_btn->setToolTip(QStringLiteral("最大化"));
    }
}

void BrindleCalendarApp::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    try {
        _defer(
            150, [this] { features_.file_management->fm_schedule_columns(); }, QStringLiteral("fm_cols_show"));
        if (cal_shown_once_)
            _defer(
                100, [this] { refresh_calendar(); }, QStringLiteral("refresh_cal"));
        else
            cal_shown_once_ = true;
    } catch (...) {
        _log_exc(QStringLiteral("BrindleCalendarApp.showEvent"));
    }
}

void BrindleCalendarApp::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    try {
        _defer(
            50, [this] { reposition_all_marks(); }, QStringLiteral("marks_rs_a"));
        _defer(
            200, [this] { reposition_all_marks(); }, QStringLiteral("marks_rs_b"));
        if (tools_mode_) {
            _defer(
                120, [this] { features_.file_management->fm_schedule_columns(); }, QStringLiteral("fm_cols_rs"));
            _defer(
                150, [this] { features_.file_search->sync_search_row_to_splitter(); },
                QStringLiteral("sync_search_row"));
            _defer(
                180, [this] { features_.file_search->restore_file_search_layout(); }, QStringLiteral("fs_sidebar_pin"));
        }
    } catch (...) {
        _log_exc(QStringLiteral("BrindleCalendarApp.resizeEvent"));
    }
}

void BrindleCalendarApp::on_splitter_moved(int, int)
{
    try {
        _defer(
            50, [this] { reposition_all_marks(); }, QStringLiteral("marks_split"));
        save_splitter_state();
        // The width the user dragged is the panel's width from now on, also
        // after a visit to the tools view.
        if (ui_.right_widget && ui_.right_widget->isVisible())
            window_config_->set_right_panel_width(ui_.right_widget->width());
    } catch (...) {
        _log_exc(QStringLiteral("BrindleCalendarApp.on_splitter_moved"));
    }
}

void BrindleCalendarApp::changeEvent(QEvent* event)
{
    try {
        if (event->type() == QEvent::WindowStateChange) {
            update_maximize_button();
            _defer(
                150, [this] { features_.file_management->fm_schedule_columns(); }, QStringLiteral("fm_cols_state"));
            if (tools_mode_ && _tool_page_active(QStringLiteral("fs")))
                features_.file_search->fs_window_state_changed();
        } else if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isHidden()) {
            // The native minimise of a locked window itself produces an
            // activation; it must not end the user's minimise.
            const bool just_lock_minimised =
                lock_minimize_at_ != 0.0 && events_clock_seconds() - lock_minimize_at_ < 0.8;
            if (!just_lock_minimised) {
                user_minimized_ = false;
                _defer(
                    400, [this] { features_.file_search->fs_verify_on_activate(); },
                    QStringLiteral("fs_verify_activate"));
            }
        }
        QMainWindow::changeEvent(event);
    } catch (...) {
        _log_exc(QStringLiteral("BrindleCalendarApp.changeEvent"));
    }
}

} // namespace brindle
