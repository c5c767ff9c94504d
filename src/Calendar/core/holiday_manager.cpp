#include "Calendar/core/holiday_manager.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/date_text.h"
#include "Calendar/core/hardcoded_holidays.h"
#include "Calendar/core/safe_slot.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <stdexcept>

namespace brindle {
namespace {

bool is_mark(const Json& value)
{
    return value.is_string() && (value == "休" || value == "班");
}

} // namespace

HolidayManager::HolidayManager(RefreshCallback refresh_callback, std::shared_ptr<HolidaySources> sources,
                               HttpGet http_get, LocalClock clock)
    : refresh_callback_(refresh_callback ? std::make_shared<const RefreshCallback>(std::move(refresh_callback))
                                         : nullptr),
      sources_(std::move(sources)), http_get_(std::move(http_get)), clock_(std::move(clock)), path_(holidays_file())
{
    for (const auto& [date, mark] : hardcoded_holidays())
        holidays_.insert(date, mark);
    load_cache();
}

void HolidayManager::load_cache()
{
    const JsonLoadResult loaded = load_json_ex(path_, Json::object());
    if (!loaded.value.is_object()) {
        file_guard_.remember(path_, JsonLoadStatus::Unreadable);
        return;
    }
    file_guard_.remember(path_, loaded.status);
    int ignored = 0;
    for (auto it = loaded.value.begin(); it != loaded.value.end(); ++it) {
        // Anything but a day-off or workday mark would reach the month grid as text.
        if (!is_mark(it.value())) {
            ++ignored;
            continue;
        }
        online_[it.key()] = it.value();
        holidays_.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    }
    if (ignored > 0)
        _log_note(QStringLiteral("holidays.json: %1 entries without a 休/班 mark ignored").arg(ignored));
}

void HolidayManager::save_cache()
{
    Json snapshot;
    {
        std::lock_guard<std::mutex> guard(map_lock_);
        snapshot = online_;
    }
    try {
        file_guard_.before_write(path_);
        write_file_atomic(path_, QByteArray::fromStdString(dump_json(snapshot)));
    } catch (...) {
        // The merged map stays in memory; the next update that changes something stores it again.
        _log_exc(QStringLiteral("HolidayManager._save_cache"));
    }
}

std::optional<QString> HolidayManager::get_holiday_type(const QString& date_str) const
{
    std::lock_guard<std::mutex> guard(map_lock_);
    const auto it = holidays_.constFind(date_str);
    if (it == holidays_.constEnd())
        return std::nullopt;
    return *it;
}

void HolidayManager::add_holiday(const QString& date_str, const QString& holiday_type)
{
    {
        std::lock_guard<std::mutex> guard(map_lock_);
        holidays_.insert(date_str, holiday_type);
    }
    if (refresh_callback_)
        (*refresh_callback_)();
}

void HolidayManager::remove_holiday(const QString& date_str)
{
    {
        std::lock_guard<std::mutex> guard(map_lock_);
        if (holidays_.remove(date_str) == 0)
            return;
    }
    if (refresh_callback_)
        (*refresh_callback_)();
}

QString HolidayManager::last_used_source() const
{
    std::lock_guard<std::mutex> guard(map_lock_);
    return last_used_source_;
}

Json HolidayManager::online_part() const
{
    std::lock_guard<std::mutex> guard(map_lock_);
    return online_;
}

Json HolidayManager::checked_marks(const Json& marks, int year) const
{
    static const QRegularExpression date_key(QStringLiteral("^(\\d{4})-\\d{2}-\\d{2}$"));
    Json accepted = Json::object();
    if (!marks.is_object()) {
        if (!marks.is_null())
            _log_note(QStringLiteral("holiday data for %1 is not a map; dropped").arg(year));
        return accepted;
    }
    QStringList dropped;
    for (auto it = marks.begin(); it != marks.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const auto match = date_key.match(key);
        const bool good_key = match.hasMatch() && match.captured(1).toInt() == year && parse_ymd(key);
        if (good_key && is_mark(it.value()))
            accepted[it.key()] = it.value();
        else
            dropped << key;
    }
    if (!dropped.isEmpty()) {
        _log_note(QStringLiteral("holiday data for %1: %2 entries dropped (not a date of the year with 休/班): %3")
                      .arg(year)
                      .arg(dropped.size())
                      .arg(QStringList(dropped.mid(0, 5)).join(QStringLiteral(", "))));
    }
    return accepted;
}

Json HolidayManager::fetch_online_year(int year)
{
    QString source = QStringLiteral("auto");
    try {
        if (sources_)
            source = sources_->load_settings().source;
    } catch (...) {
        _log_exc(QStringLiteral("HolidayManager.fetch_online_year"));
        source = QStringLiteral("auto");
    }
    try {
        if (!sources_)
            throw std::runtime_error("节假日数据源不可用");
        const HolidayYearFetch fetched = sources_->fetch_year(year, source, http_get_);
        Json marks = checked_marks(fetched.marks, year);
        std::lock_guard<std::mutex> guard(map_lock_);
        last_used_source_ = fetched.source;
        return marks;
    } catch (const std::exception& e) {
        {
            std::lock_guard<std::mutex> guard(map_lock_);
            last_used_source_.clear();
        }
        print_diagnostic_line(QStringLiteral("节假日联网更新失败(%1): %2").arg(year).arg(QString::fromUtf8(e.what())));
        return Json::object();
    }
}

bool HolidayManager::refresh_online(const std::optional<std::vector<int>>& years, bool refresh)
{
    return refresh_online_run(years, refresh).changed;
}

HolidayRefreshReport HolidayManager::refresh_online_run(const std::optional<std::vector<int>>& years, bool refresh,
                                                        const std::function<bool()>& stop)
{
    HolidayRefreshReport report;
    // A run waiting for another may be stopped while it waits.
    std::unique_lock<std::timed_mutex> run(run_lock_, std::defer_lock);
    while (!run.try_lock_for(std::chrono::milliseconds(100))) {
        if (stop && stop()) {
            report.stopped = true;
            return report;
        }
    }
    report.run = ++runs_;
    std::vector<int> wanted;
    if (years) {
        wanted = *years;
    } else {
        const int this_year = clock_().date().year();
        wanted = {this_year, this_year + 1};
    }

    // Every year is fetched before anything is merged, so that a run stopped
    // on the way leaves the map, holidays.json and the settings as they were.
    std::vector<std::pair<int, Json>> fetched;
    QString label;
    // The offline choice asks no source: nothing fetched is then no failure.
    bool offline = !wanted.empty();
    for (const int year : wanted) {
        if (stop && stop())
            break;
        Json marks = fetch_online_year(year);
        offline = offline && last_used_source() == QLatin1String("local");
        const QString used = last_used_source();
        if (!marks.empty() && !used.isEmpty() && used != QLatin1String("local") && sources_)
            label = sources_->source_label(used);
        fetched.emplace_back(year, std::move(marks));
    }
    if (stop && stop()) {
        report.stopped = true;
        return report;
    }

    bool changed = false;
    QStringList failed;
    for (const auto& [year, marks] : fetched) {
        if (marks.empty()) {
            failed << QString::number(year);
            continue;
        }
        for (auto it = marks.begin(); it != marks.end(); ++it) {
            const QString date = QString::fromStdString(it.key());
            const QString mark = QString::fromStdString(it.value().get<std::string>());
            std::lock_guard<std::mutex> guard(map_lock_);
            const auto current = holidays_.constFind(date);
            if (current != holidays_.constEnd() && *current == mark)
                continue;
            holidays_.insert(date, mark);
            online_[it.key()] = it.value();
            changed = true;
        }
    }

    try {
        const bool ok = !label.isEmpty() && failed.isEmpty();
        QString detail;
        if (ok)
            detail = QStringLiteral("更新成功（数据源：%1），共 %2 条").arg(label).arg(online_part().size());
        else if (!label.isEmpty())
            detail = QStringLiteral("部分年份无数据（%1），已保留本地缓存").arg(failed.join(QStringLiteral("、")));
        else if (offline)
            detail = QStringLiteral("所选数据源不联网，未获取新数据");
        else
            detail = QStringLiteral("所选数据源暂不可用，已保留本地缓存与内置数据");
        // A run cut short by the exit leaves the update due for the next start.
        if (sources_ && !sources_->stop_requested()) {
            const HolidaySettings settings = sources_->load_settings();
            // The source line names this run's source, the one chosen when
            // none delivered, next to this run's result.
            if (label.isEmpty())
                label = sources_->source_label(offline ? QStringLiteral("local") : settings.source);
            const HolidaySettings stamped = sources_->mark_updated(settings, label, ok, detail, clock_());
            sources_->save_settings(stamped);
        }
    } catch (...) {
        _log_exc(QStringLiteral("HolidayManager.refresh_online.settings"));
    }

    if (changed) {
        save_cache();
        // The turn of the loop may come after this manager, and whoever the
        // callback reports to, are gone: then it is dropped.
        if (refresh && refresh_callback_)
            QTimer::singleShot(0,
                               safe_slot(QStringLiteral("HolidayManager.refresh_callback"),
                                         [callback = std::weak_ptr<const RefreshCallback>(refresh_callback_)] {
                                             if (const auto alive = callback.lock())
                                                 (*alive)();
                                         }));
    }
    report.changed = changed;
    report.reached_source = failed.size() < static_cast<qsizetype>(wanted.size());
    report.offline = offline;
    return report;
}

} // namespace brindle
