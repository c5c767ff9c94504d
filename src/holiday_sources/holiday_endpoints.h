#pragma once
// Where the four public holiday services live. The hosts (scheme included),
// the repository owner of the holiday-cn mirrors and the opaque path of the
// portal endpoint are settings: the services move now and then, and tests
// point them at local servers. Paths and query keys are fixed by the services.
#include <QString>
#include <QStringList>

namespace brindle::holiday_sources {

struct HolidayEndpoints {
    QString tencent_host = QStringLiteral("https://timor.tech");
    // The two CDN hosts that serve files of public code repositories.
    QStringList holidaycn_cdn_hosts{QStringLiteral("https://cdn.jsdelivr.net"),
                                    QStringLiteral("https://fastly.jsdelivr.net")};
    QString holidaycn_raw_host = QStringLiteral("https://raw.githubusercontent.com");
    QString holidaycn_owner = QStringLiteral("NateScarlet");
    QString baidu_host = QStringLiteral("https://sp0.baidu.com");
    QString baidu_path_segment = QStringLiteral("8aQDcjqpAAV3otqbppnN2DJv");
    QString nager_host = QStringLiteral("https://date.nager.at");

    QString tencent_year_url(int year) const;
    // The mirrors in the order they are tried: the CDN hosts, then the raw host.
    QStringList holidaycn_mirror_urls(int year) const;
    QString baidu_calendar_url(int year) const;
    QString nager_year_url(int year) const;
};

// UTF-8 bytes percent-encoded; letters, digits, "_.-~" and "/" stay.
QString percent_encode(const QString& text);

} // namespace brindle::holiday_sources
