#include "schedule_mode/progress_texts.h"

#include "schedule_mode/row_label.h"
#include "schedule_mode/time_slots.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace brindle::schedule_mode {

namespace progress_texts_detail {

long long whole_seconds(const Json& sec)
{
    double value = 0.0;
    if (sec.is_number())
        value = sec.get<double>();
    else if (sec.is_boolean())
        value = sec.get<bool>() ? 1.0 : 0.0;
    if (!std::isfinite(value) || value <= 0.0)
        return 0;
    return static_cast<long long>(std::min(std::trunc(value), 1e15));
}

QString two_digits(long long value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString file_name_part(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString record_text(const Json& pr, const char* key)
{
    if (!pr.is_object())
        return {};
    const auto it = pr.find(key);
    if (it == pr.end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

} // namespace progress_texts_detail

QString format_clock(const Json& sec)
{
    using progress_texts_detail::two_digits;
    const long long s = progress_texts_detail::whole_seconds(sec);
    if (s >= 3600)
        return two_digits(s / 3600) + QLatin1Char(':') + two_digits(s % 3600 / 60) + QLatin1Char(':')
            + two_digits(s % 60);
    return two_digits(s / 60) + QLatin1Char(':') + two_digits(s % 60);
}

QString progress_text(const QString& file_rel, const Json& elapsed_sec, const Json& duration_sec)
{
    if (progress_texts_detail::file_name_part(file_rel).isEmpty())
        return QStringLiteral("--");
    if (progress_texts_detail::whole_seconds(duration_sec) > 0)
        return format_clock(elapsed_sec) + QLatin1Char('/') + format_clock(duration_sec);
    return format_clock(elapsed_sec);
}

QString _progress_text(const Json& pr)
{
    if (progress_texts_detail::file_name_part(progress_texts_detail::record_text(pr, "file")).isEmpty())
        return QStringLiteral("--");
    const QString pos = progress_texts_detail::record_text(pr, "pos");
    return pos.isEmpty() ? QStringLiteral("--") : pos;
}

QString _progress_tip(const Json& pr)
{
    const QString file = progress_texts_detail::record_text(pr, "file");
    if (file.isEmpty())
        return QStringLiteral("尚未播放（课程开始后此处实时显示已播时长）");
    return QStringLiteral("正在/上次播放：%1  %2").arg(file, progress_texts_detail::record_text(pr, "pos"));
}

QString cell_text_for_date(const ScheduleConfig& cfg, int weekday)
{
    struct CellEntry {
        int start;
        QString name;
        QString line;
    };
    std::vector<CellEntry> entries;
    const auto rows = cfg.is_object() ? cfg.find("rows") : cfg.end();
    if (cfg.is_object() && rows != cfg.end() && rows->is_array()) {
        for (const Json& row : *rows) {
            const QString name = trimmed_row_name(row);
            if (name.isEmpty())
                continue;
            const Json& slot_list = row_day_slots(row, weekday);
            if (!slot_list.is_array())
                continue;
            for (const Json& slot : slot_list) {
                if (!slot.is_object())
                    continue;
                const int start = _mins(slot.value("start", Json()));
                if (start < 0)
                    continue;
                entries.push_back({start, name, QStringLiteral("%1 %2").arg(name, slots_text(Json::array({slot})))});
            }
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const CellEntry& a, const CellEntry& b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.name.toStdU32String() < b.name.toStdU32String();
    });
    QStringList lines;
    for (const CellEntry& entry : entries)
        lines << entry.line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace brindle::schedule_mode
