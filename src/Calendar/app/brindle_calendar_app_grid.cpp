// The month grid: redraw of the 42 day cells, month and year navigation and
// the press on a day, which opens the task dialog for it.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/calendar_cell.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/grid_render_settings.h"
#include "Calendar/app/month_grid_composer.h"
#include "Calendar/app/month_grid_renderer.h"
#include "Calendar/core/config.h"
#include "schedule_mode/progress_texts.h"
#include "schedule_mode/schedule_store.h"

#include <QComboBox>
#include <QGridLayout>
#include <QSignalBlocker>

namespace brindle {

namespace {

int combo_number(const QComboBox* combo, const QString& unit)
{
    QString text = combo->currentText();
    text.remove(unit);
    return text.toInt();
}

} // namespace

void BrindleCalendarApp::refresh_calendar()
{
    if (ui_.calendar_cells.size() != 6)
        return; // the layout is not built
    MonthGridComposer composer(*task_manager_, holiday_manager_.get(), *festival_manager_);
    MonthGridComposer::CourseText course_text;
    if (_schedule_view_active()) {
        course_text = [timetable = schedule_mode::load_config()](int weekday) {
            return schedule_mode::cell_text_for_date(timetable, weekday);
        };
    }
    const MonthGridContents contents =
        composer.compose(current_year_, current_month_, QDate::currentDate(), course_text);
    const GridRenderSettings settings = GridRenderSettings::from_config(*config_);
    if (!grid_renderer_)
        grid_renderer_ = std::make_unique<MonthGridRenderer>();
    grid_renderer_->render(ui_.calendar_cells, contents, settings);
    // The cells take their new sizes now: otherwise the next frame paints
    // them at the old sizes and the layout pass that follows paints them again.
    if (ui_.grid_layout && ui_.calendar_grid && ui_.calendar_grid->isVisible())
        ui_.grid_layout->activate();
    refresh_tasks_and_reminders();
    _defer(
        50, [this] { reposition_all_marks(); }, QStringLiteral("marks_rc"));
    reposition_all_marks();
}

void BrindleCalendarApp::reposition_all_marks()
{
    MonthGridRenderer::reposition_all_marks(ui_.calendar_cells);
}

void BrindleCalendarApp::on_year_month_changed()
{
    current_year_ = combo_number(ui_.year_combo, QStringLiteral("年"));
    current_month_ = combo_number(ui_.month_combo, QStringLiteral("月"));
    if (selector_burst_) {
        // A held key or a fast wheel queues many switches in one go: each
        // replaces the last, and the month the burst ends on is drawn.
        _defer(
            0, [this] { _draw_switched_month(); }, QStringLiteral("month_switch"));
        if (defer_queue_->contains(QStringLiteral("month_switch")))
            return;
    }
    _draw_switched_month();
}

void BrindleCalendarApp::_on_selector_input()
{
    selector_burst_ = true;
    _defer(
        0, [this] { selector_burst_ = false; }, QStringLiteral("selector_burst"));
}

void BrindleCalendarApp::_draw_switched_month()
{
    refresh_calendar();
    _defer(
        100, [this] { reposition_all_marks(); }, QStringLiteral("marks_ym"));
}

void BrindleCalendarApp::goto_today()
{
    const QDate today = QDate::currentDate();
    current_year_ = today.year();
    current_month_ = today.month();
    {
        // One redraw for the whole jump, not one per selector.
        const QSignalBlocker block_year(ui_.year_combo);
        const QSignalBlocker block_month(ui_.month_combo);
        ui_.year_combo->setCurrentText(QStringLiteral("%1年").arg(current_year_));
        ui_.month_combo->setCurrentIndex(current_month_ - 1);
    }
    refresh_calendar();
    _defer(
        100, [this] { reposition_all_marks(); }, QStringLiteral("marks_ym"));
}

void BrindleCalendarApp::year_decrease()
{
    const int year = combo_number(ui_.year_combo, QStringLiteral("年"));
    if (year > 1950)
        ui_.year_combo->setCurrentText(QStringLiteral("%1年").arg(year - 1));
}

void BrindleCalendarApp::year_increase()
{
    const int year = combo_number(ui_.year_combo, QStringLiteral("年"));
    if (year < 2050)
        ui_.year_combo->setCurrentText(QStringLiteral("%1年").arg(year + 1));
}

void BrindleCalendarApp::month_decrease()
{
    const int month = combo_number(ui_.month_combo, QStringLiteral("月"));
    if (month > 1) {
        ui_.month_combo->setCurrentIndex(month - 2);
    } else {
        ui_.month_combo->setCurrentIndex(11);
        year_decrease();
    }
}

void BrindleCalendarApp::month_increase()
{
    const int month = combo_number(ui_.month_combo, QStringLiteral("月"));
    if (month < 12) {
        ui_.month_combo->setCurrentIndex(month);
    } else {
        ui_.month_combo->setCurrentIndex(0);
        year_increase();
    }
}

void BrindleCalendarApp::on_cell_clicked(int row, int col)
{
    if (row < 0 || row > 5 || col < 0 || col > 6)
        return;
    const MonthDateGrid dates = MonthGridComposer::get_month_dates_grid(current_year_, current_month_);
    const QDate date = dates[size_t(row)][size_t(col)];
    if (date.isValid())
        add_task_dialog(date.toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace brindle
