#include "holiday_sources/holiday_cadence.h"

namespace brindle::holiday_sources {
namespace {

QDateTime local(const OptionalNow& now)
{
    return now ? now->toLocalTime() : QDateTime::currentDateTime();
}

// The member as text, or empty when it is absent or not text; stored values
// of other types never equal a key.
QString text_member(const SettingsRecord& cfg, const char* key)
{
    if (!cfg.is_object())
        return QString();
    const auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

bool member_equals(const SettingsRecord& cfg, const char* key, const QString& expected)
{
    if (!cfg.is_object())
        return false;
    const auto it = cfg.find(key);
    if (it == cfg.end())
        return expected.isEmpty();
    return it->is_string() && QString::fromStdString(it->get<std::string>()) == expected;
}

} // namespace

QString month_key(const OptionalNow& now)
{
    return local(now).date().toString(QStringLiteral("yyyy-MM"));
}

QString week_key(const OptionalNow& now)
{
    int iso_year = 0;
    const int week = local(now).date().weekNumber(&iso_year);
    return QStringLiteral("%1-W%2").arg(iso_year, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0'));
}

bool should_auto_update(const SettingsRecord& cfg, const OptionalNow& now)
{
    QString cadence = QStringLiteral("monthly");
    if (cfg.is_object() && cfg.contains("auto"))
        cadence = text_member(cfg, "auto");
    if (cadence == QLatin1String("off"))
        return false;
    if (cadence == QLatin1String("startup"))
        return true;
    if (cadence == QLatin1String("weekly"))
        return !member_equals(cfg, "last_week", week_key(now));
    return !member_equals(cfg, "last_month", month_key(now));
}

SettingsRecord mark_updated(const SettingsRecord& cfg, const QString& source_label, bool ok, const QString& detail,
                            const OptionalNow& now)
{
    SettingsRecord out = cfg.is_object() ? cfg : Json::object();
    const QDateTime t = local(now);
    out["last_month"] = month_key(t).toStdString();
    out["last_week"] = week_key(t).toStdString();
    if (ok) {
        out["last_update"] = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        out["last_source"] = source_label.toStdString();
        out["last_result"] = (detail.isEmpty() ? QStringLiteral("更新成功") : detail).toStdString();
    } else {
        // The result is this run's: so is the source beside it.
        if (!source_label.isEmpty())
            out["last_source"] = source_label.toStdString();
        out["last_result"] = (detail.isEmpty() ? QStringLiteral("更新失败，已保留本地缓存") : detail).toStdString();
    }
    return out;
}

} // namespace brindle::holiday_sources
