// The month grid's data pass and the reminder checker's due check, each next
// to a trivial loop of the same shape so that the figures can be compared
// within one run.
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/date_text.h"
#include "Calendar/core/festival_tables.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/lunar_day_texts.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/solar_terms.h"
#include "Calendar/core/task_manager.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace brindle;

namespace {

constexpr int kCells = 42;
const QDate kMonth(2025, 5, 1);

QDate grid_start(const QDate& first_of_month)
{
    return first_of_month.addDays(-weekday_mon0(first_of_month));
}

// 1,000 tasks over 2025: half one-time, the rest daily, weekly and monthly
// rules spanning most of the year.
Json make_tasks()
{
    Json tasks = Json::array();
    const QDate year_start(2025, 1, 1);
    for (int i = 0; i < 1000; ++i) {
        const QDate start = year_start.addDays(i % 365);
        Json t = {{"id", i + 1}, {"name", "任务" + std::to_string(i)}, {"date", format_ymd(start).toStdString()}};
        switch (i % 6) {
        case 0:
        case 1:
        case 2:
            t["task_type"] = "once";
            t["repeat_type"] = "none";
            t["repeat_value"] = nullptr;
            t["end_date"] = nullptr;
            break;
        case 3:
            t["task_type"] = "repeat";
            t["repeat_type"] = "daily";
            t["repeat_value"] = 1;
            t["end_date"] = format_ymd(start.addDays(300)).toStdString();
            break;
        case 4:
            t["task_type"] = "repeat";
            t["repeat_type"] = "weekly";
            t["repeat_value"] = i % 7;
            t["end_date"] = format_ymd(start.addDays(300)).toStdString();
            break;
        default:
            t["task_type"] = "repeat";
            t["repeat_type"] = "monthly_by_date";
            t["repeat_value"] = 1 + i % 31;
            t["end_date"] = format_ymd(start.addDays(300)).toStdString();
        }
        t["remind_time"] = "09:00";
        t["created"] = "2025-01-01 08:00:00";
        tasks.push_back(t);
    }
    return tasks;
}

// 100 festivals: 40 solar, 30 lunar, 30 weekday rules.
Json make_festivals()
{
    Json list = Json::array();
    for (int i = 0; i < 100; ++i) {
        Json f = {{"id", i + 1}, {"name", "节" + std::to_string(i)}};
        if (i < 40) {
            f.update({{"type", "solar"}, {"month", 1 + i % 12}, {"day", 1 + i % 28}, {"is_monthly", i % 10 == 0}});
        } else if (i < 70) {
            f.update({{"type", "lunar"}, {"month", 1 + i % 12}, {"day", 1 + i % 29}, {"is_monthly", i % 10 == 0}});
        } else {
            f.update({{"type", "weekday"},
                      {"month", i % 13},
                      {"week_of_month", 1 + i % 5},
                      {"weekday", i % 7},
                      {"is_weekly", false}});
        }
        list.push_back(f);
    }
    return list;
}

Json make_reminders()
{
    Json list = Json::array();
    const char* repeat_types[] = {"daily", "hourly", "weekly", "monthly_by_date"};
    for (int i = 0; i < 1000; ++i) {
        const QDate start = QDate(2025, 1, 1).addDays(i % 200);
        const std::string start_dt = format_ymd(start).toStdString() + " 09:30";
        Json r = {{"id", i + 1},   {"title", "提醒" + std::to_string(i)},         {"start_datetime", start_dt},
                  {"duration", 1}, {"end_date", format_ymd(start).toStdString()}, {"active", true}};
        if (i % 2 == 0) {
            r.update({{"reminder_type", "once"},
                      {"repeat_type", "none"},
                      {"repeat_value", nullptr},
                      {"repeat_end_date", nullptr},
                      {"remind_time", "08:00"}});
        } else {
            const char* type = repeat_types[(i / 2) % 4];
            r.update({{"reminder_type", "repeat"},
                      {"repeat_type", type},
                      {"repeat_value", std::string(type) == "hourly" ? 3 : 1 + i % 6},
                      {"repeat_end_date", "2025-12-31"},
                      {"remind_time", "09:30"}});
        }
        list.push_back(r);
    }
    return list;
}

// One data folder for the whole run, filled once.
struct Fixture {
    QTemporaryDir dir_;
    std::unique_ptr<TaskManager> tasks_;
    std::unique_ptr<CustomFestivalManager> festivals_;
    std::unique_ptr<HolidayManager> holidays_;
    std::unique_ptr<ReminderManager> reminders_;

    Fixture()
    {
        set_data_dir_override(dir_.path());
        save_json(tasks_file(), make_tasks());
        save_json(custom_festivals_file(), make_festivals());
        save_json(reminders_file(), make_reminders());
        tasks_ = std::make_unique<TaskManager>();
        festivals_ = std::make_unique<CustomFestivalManager>();
        holidays_ = std::make_unique<HolidayManager>();
        reminders_ = std::make_unique<ReminderManager>();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

struct Cell {
    QString date, lunar, festival, custom, term, holiday;
    std::vector<QString> tasks;
};

void fill_month(Fixture& f, std::vector<Cell>& cells)
{
    const QDate first = grid_start(kMonth);
    for (int i = 0; i < kCells; ++i) {
        const QDate d = first.addDays(i);
        Cell& c = cells[static_cast<size_t>(i)];
        const int y = d.year(), m = d.month(), day = d.day();
        c.date = format_ymd(d);
        c.lunar = get_lunar_day_only(y, m, day);
        c.term = get_solar_term(y, m, day);
        c.festival = !c.term.isEmpty() ? c.term : solar_festival_name(m, day);
        if (c.festival.isEmpty())
            c.festival = get_lunar_festival(y, m, day);
        const auto& custom = f.festivals_->get_festivals_for_year(y);
        const auto hit = custom.find(c.date);
        c.custom = hit == custom.end() ? QString() : hit->second;
        c.holiday = f.holidays_->get_holiday_type(c.date).value_or(QString());
        c.tasks.clear();
        for (const Json& t : f.tasks_->get_tasks_by_date(c.date)) {
            if (c.tasks.size() == 3)
                break;
            c.tasks.push_back(QString::fromStdString(t["name"].get<std::string>()));
        }
    }
}

void BM_MonthGrid_Reference_DatesOnly(benchmark::State& state)
{
    std::vector<QString> dates(kCells);
    for (auto _ : state) {
        const QDate first = grid_start(kMonth);
        for (int i = 0; i < kCells; ++i)
            dates[static_cast<size_t>(i)] = format_ymd(first.addDays(i));
        benchmark::DoNotOptimize(dates.data());
    }
}
BENCHMARK(BM_MonthGrid_Reference_DatesOnly);

// A redraw after a change: task memo and festival map computed afresh.
void BM_MonthGrid_FullPass_Cold(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<Cell> cells(kCells);
    for (auto _ : state) {
        state.PauseTiming();
        f.tasks_->reload();
        f.festivals_->reload();
        state.ResumeTiming();
        fill_month(f, cells);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_MonthGrid_FullPass_Cold)->Unit(benchmark::kMicrosecond);

// A repeated redraw: tasks and festivals come from the memo.
void BM_MonthGrid_FullPass_Warm(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<Cell> cells(kCells);
    fill_month(f, cells);
    for (auto _ : state) {
        fill_month(f, cells);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_MonthGrid_FullPass_Warm)->Unit(benchmark::kMicrosecond);

void BM_ReminderCheck_Reference_ReadFields(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        size_t total = 0;
        for (const Json& r : f.reminders_->reminders())
            total += r["start_datetime"].get_ref<const std::string&>().size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReminderCheck_Reference_ReadFields)->Unit(benchmark::kMicrosecond);

// One check every 10 s of simulated time, minutes in which nothing and
// minutes in which many reminders are due alike.
void BM_ReminderCheck_DueCheck(benchmark::State& state)
{
    Fixture& f = fixture();
    // Time runs on across the benchmark's runs, so every run meets fresh minutes.
    static QDateTime now(QDate(2025, 3, 1), QTime(9, 29));
    // The firing lines would dominate the figure; send them nowhere.
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 1);
    size_t due = 0;
    for (auto _ : state) {
        due += f.reminders_->get_active_reminders_for_datetime(now).size();
        now = now.addSecs(10);
    }
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(null_fd);
    state.counters["due_per_check"] = benchmark::Counter(static_cast<double>(due), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReminderCheck_DueCheck)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
