#include "Calendar/core/startup_log.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/data_paths.h"
#include "platform/process_age.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <atomic>
#include <chrono>
#include <cxxabi.h>

namespace brindle {
namespace {

constexpr int kStartupLogMaxLines = 240;
constexpr int kMarkNameWidth = 30;

std::atomic<double> g_startup_t0 { -1.0 };
StartupLogClock g_clock;  // GUI thread only, like the marks

double startup_clock_now()
{
    if (g_clock.monotonic)
        return g_clock.monotonic();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Every line end that a text reader splits on: CR LF, CR, LF and the rarer
// separators (VT, FF, FS, GS, RS, NEL, LS, PS).
bool is_line_break(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0b || c == 0x0c || c == 0x1c || c == 0x1d
        || c == 0x1e || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QStringList split_lines(const QString& text)
{
    QStringList lines;
    QString current;
    bool open_line = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (is_line_break(c.unicode())) {
            lines.append(current);
            current.clear();
            open_line = false;
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            current.append(c);
            open_line = true;
        }
    }
    if (open_line)
        lines.append(current);
    return lines;
}

QStringList read_existing_lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return split_lines(text);
}

// Pads to `width` characters (code points, not bytes or UTF-16 units).
QString pad_right(const QString& text, int width)
{
    const qsizetype length = text.toUcs4().size();
    return length >= width ? text : text + QString(width - length, QLatin1Char(' '));
}

} // namespace

void _take_startup_t0()
{
    g_startup_t0.store(startup_clock_now());
}

double _STARTUP_T0()
{
    double t0 = g_startup_t0.load();
    if (t0 < 0.0) {
        _take_startup_t0();
        t0 = g_startup_t0.load();
    }
    return t0;
}

std::optional<double> _process_elapsed()
{
    try {
        return g_clock.process_age ? g_clock.process_age() : process_age_seconds();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

void _startup_mark(const QString& name)
{
    try {
        const double el = startup_clock_now() - _STARTUP_T0();
        const std::optional<double> age = _process_elapsed();
        const QString dir = DATA_DIR();
        QDir().mkpath(dir);
        const QString path = data_file(QStringLiteral("startup.log"));
        QStringList lines = read_existing_lines(path);
        const QDateTime now = g_clock.local_now ? g_clock.local_now() : QDateTime::currentDateTime();
        QString line = now.toString(QStringLiteral("MM-dd HH:mm:ss")) + QStringLiteral("  ")
            + pad_right(name, kMarkNameWidth) + QLatin1Char(' ')
            + QString::asprintf("%7.3f", el) + QStringLiteral(" s");
        if (age)
            line += QStringLiteral("（进程起 %1 s）").arg(QString::asprintf("%6.3f", *age));
        lines.append(line);
        if (lines.size() > kStartupLogMaxLines)
            lines = lines.mid(lines.size() - kStartupLogMaxLines);
        QByteArray bytes;
        for (const QString& kept : lines)
            bytes += kept.toUtf8() + '\n';
        replace_file_unflushed(path, bytes);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
    }
}

void _set_startup_log_clock(const StartupLogClock& clock)
{
    g_clock = clock;
}

} // namespace brindle
