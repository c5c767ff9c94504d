#include "schedule_player/course_playlist.h"

#include "schedule_mode/course_files.h"
#include "schedule_mode/schedule_constants.h"
#include "schedule_player/schedule_clock.h"

#include "schedule_mode/decimal_text.h"

#include <algorithm>
#include <cmath>

namespace brindle::schedule_player {

namespace course_playlist_detail {

int index_of_match(const QStringList& files, const QString& stored)
{
    if (stored.isEmpty())
        return -1;
    for (int i = 0; i < files.size(); ++i) {
        if (course_file_matches(stored, files[i]))
            return i;
    }
    return -1;
}

long long whole_number(const Json& value)
{
    if (value.is_number()) {
        const double v = std::trunc(value.get<double>());
        return std::isfinite(v) ? static_cast<long long>(std::clamp(v, -1e15, 1e15)) : 0;
    }
    if (value.is_string())
        return schedule_mode::read_decimal_integer(QString::fromStdString(value.get<std::string>())).value_or(0);
    return 0;
}

// The old form wrote minutes and seconds; −1 when the text does not read so.
long long old_minutes_seconds(const QString& text)
{
    const auto pieces = integer_pieces(text.trimmed());
    if (!pieces || pieces->size() < 2)
        return -1;
    return (*pieces)[0] * 60 + (*pieces)[1];
}

} // namespace course_playlist_detail

QString row_text(const Json& row, const char* key)
{
    if (!row.is_object())
        return {};
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

QString course_base_name(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString base = path.mid(cut + 1);
    if (cut < 0 && base.size() >= 2 && base[1] == QLatin1Char(':') && base[0].isLetter())
        base = base.mid(2);
    return base;
}

bool course_file_matches(const QString& stored, const QString& entry)
{
    return stored == entry || course_base_name(stored) == course_base_name(entry);
}

QStringList build_playlist(const ScheduleRow& row)
{
    return schedule_mode::scan_course_files(row_text(row, "course_dir"));
}

int start_index(const QStringList& files, const ScheduleRow& row)
{
    if (files.isEmpty())
        return 0;
    const QString progress_file = row.is_object() ? row_text(row.value("progress", Json()), "file") : QString();
    for (const QString& candidate : {row_text(row, "start_file"), progress_file}) {
        const int at = course_playlist_detail::index_of_match(files, candidate);
        if (at >= 0)
            return at;
    }
    return 0;
}

int start_position(const ScheduleRow& row, const QString& file_rel, const DurationFn& duration, CoursePathForm form)
{
    const Json progress = row.is_object() ? row.value("progress", Json()) : Json();
    const QString stored_file = row_text(progress, "file");
    if (stored_file.isEmpty() || file_rel.isEmpty() || !course_file_matches(stored_file, file_rel))
        return 0;
    const QString stored_pos = row_text(progress, "pos");
    long long s = parse_pos(stored_pos);
    double d = 0.0;
    try {
        d = duration ? duration(course_path(row, file_rel, form)) : 0.0;
    } catch (...) {
        d = 0.0;
    }
    if (!std::isfinite(d))
        d = 0.0;
    if (d > 0 && s >= d - 1) {
        // Read as hours and minutes it lies past the end: a position of the
        // older minutes-and-seconds form.
        const long long old = course_playlist_detail::old_minutes_seconds(stored_pos);
        s = (old >= 0 && old < d - 1) ? old : 0;
    }
    return s < 0 ? 0 : static_cast<int>(s);
}

int next_group_start(const QStringList& files, const ScheduleRow& row, int group_start)
{
    if (files.isEmpty())
        return 0;
    QString hint = row.is_object() ? row_text(row.value("progress", Json()), "file") : QString();
    if (hint.isEmpty())
        hint = row_text(row, "start_file");
    int base = group_start;
    const int at = course_playlist_detail::index_of_match(files, hint);
    if (at >= 0)
        base = at;
    const long long n = files.size();
    return static_cast<int>((((static_cast<long long>(base) + 1) % n) + n) % n);
}

bool loop_day_reached(const ScheduleRow& row, const QSet<QString>& played_dates)
{
    const long long limit =
        row.is_object() && row.contains("loop_days") ? course_playlist_detail::whole_number(row["loop_days"]) : 0;
    return limit > 0 && played_dates.size() >= limit;
}

QString course_path(const ScheduleRow& row, const QString& file_rel, CoursePathForm form)
{
    if (file_rel.isEmpty())
        return {};
    const QString folder = row_text(row, "course_dir");
    QString rel = file_rel;
    QChar separator = QLatin1Char('/');
    if (form == CoursePathForm::Windows) {
        rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
        separator = QLatin1Char('\\');
    }
    if (folder.isEmpty())
        return rel;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + rel;
    return folder + separator + rel;
}

bool is_video(const QString& file_rel)
{
    const QString ext = schedule_mode::file_extension(course_base_name(file_rel));
    return !ext.isEmpty() && schedule_mode::video_exts().count(ext.toStdString()) > 0;
}

} // namespace brindle::schedule_player
