#include "Calendar/marketdata/market_fetch_log.h"

#include <QDateTime>
#include <QDir>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/marketdata/market_clock.h"

namespace brindle {

namespace {

std::mutex g_log_stamp_mutex;
std::map<QString, double> g_log_stamps;

void append_market_log_line(const QString& msg, double wall_now)
{
    const QString folder = data_dir();
    QDir().mkpath(folder);
    const QString stamp = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(wall_now * 1000.0))
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QByteArray line = (stamp + QStringLiteral("  ") + msg + QLatin1Char('\n')).toUtf8();
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/market_fetch.log"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
    ::close(fd);
}

} // namespace

void _market_src_log(const QString& msg, double interval)
{
    try {
        const double now = market_wall_now();
        if (interval != 0) {
            std::lock_guard lock(g_log_stamp_mutex);
            const auto it = g_log_stamps.find(msg);
            if (now - (it == g_log_stamps.end() ? 0.0 : it->second) < interval)
                return;
            g_log_stamps[msg] = now;
        }
        append_market_log_line(msg, now);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("_market_src_log"));
    }
}

void market_log_line(const QString& msg)
{
    _market_src_log(msg, 0);
}

void market_fetch_log_reset()
{
    std::lock_guard lock(g_log_stamp_mutex);
    g_log_stamps.clear();
}

} // namespace brindle
