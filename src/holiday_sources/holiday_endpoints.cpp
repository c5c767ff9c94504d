#include "holiday_sources/holiday_endpoints.h"

#include <QByteArray>

namespace brindle::holiday_sources {

QString HolidayEndpoints::tencent_year_url(int year) const
{
    return tencent_host + QStringLiteral("/api/holiday/year/") + QString::number(year);
}

QStringList HolidayEndpoints::holidaycn_mirror_urls(int year) const
{
    QStringList urls;
    for (const QString& host : holidaycn_cdn_hosts)
        urls << QStringLiteral("%1/gh/%2/holiday-cn@master/%3.json").arg(host, holidaycn_owner).arg(year);
    urls << QStringLiteral("%1/%2/holiday-cn/master/%3.json").arg(holidaycn_raw_host, holidaycn_owner).arg(year);
    return urls;
}

QString HolidayEndpoints::baidu_calendar_url(int year) const
{
    const QString query = percent_encode(QStringLiteral("%1年节假日").arg(year));
    return QStringLiteral("%1/%2/api.php?query=%3&resource_id=6018&format=json&ie=utf-8")
        .arg(baidu_host, baidu_path_segment, query);
}

QString HolidayEndpoints::nager_year_url(int year) const
{
    return nager_host + QStringLiteral("/api/v3/PublicHolidays/") + QString::number(year) + QStringLiteral("/CN");
}

QString percent_encode(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArrayLiteral("/")));
}

} // namespace brindle::holiday_sources
