#include "Calendar/core/crash_log.h"

#include "Calendar/core/data_paths.h"

#include <QDateTime>
#include <QFile>
#include <mutex>

namespace brindle {
namespace {

std::mutex g_file_lock;

void append_entry(const QString& text)
{
    std::lock_guard<std::mutex> guard(g_file_lock);
    QFile file(data_file(QStringLiteral("crash.log")));
    if (file.open(QIODevice::Append))
        file.write(text.toUtf8());
}

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

void _log_exc(const QString& where, std::exception_ptr error)
{
    QString message = QStringLiteral("unknown error");
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    QString entry = QStringLiteral("\n=== %1 ===\n").arg(stamp());
    if (!where.isEmpty())
        entry += QStringLiteral("where: %1\n").arg(where);
    entry += message + QLatin1Char('\n');
    append_entry(entry);
}

void _log_note(const QString& where)
{
    append_entry(QStringLiteral("\n=== %1 ===\nnote: %2\n").arg(stamp(), where));
}

} // namespace brindle
