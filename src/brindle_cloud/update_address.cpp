#include "brindle_cloud/update_address.h"

#include "Calendar/core/crash_log.h"
#include "brindle_cloud/cloud_module.h"

#include <QDesktopServices>
#include <QUrl>

namespace brindle::cloud {

bool is_web_address(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString _pick_update_url(const Json& info)
{
    if (!info.is_object())
        return {};
    for (const char* key : {"installer_url", "url"}) {
        const auto it = info.find(key);
        if (it == info.end() || !it->is_string())
            continue;
        const QString u = QString::fromStdString(it->get<std::string>()).trimmed();
        if (u.isEmpty() || !is_web_address(u))
            continue;
        // An archive is never fetched for installation; the fragment stays
        // part of the tested text.
        if (u.section(u'?', 0, 0).toLower().endsWith(QLatin1String(".zip")))
            continue;
        return u;
    }
    return {};
}

bool open_download_page(const QString& url)
{
    QString target = url.trimmed();
    if (target.isEmpty())
        target = download_page();
    if (!is_web_address(target))
        return false;
    try {
        return QDesktopServices::openUrl(QUrl(target));
    } catch (...) {
        _log_exc(QStringLiteral("open_download_page"));
        return false;
    }
}

} // namespace brindle::cloud
