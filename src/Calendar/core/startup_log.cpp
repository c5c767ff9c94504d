#include "Calendar/core/startup_log.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "platform/process_age.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStringDecoder>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cxxabi.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace brindle {
namespace {

constexpr int kStartupLogMaxLines = 240;
constexpr int kMarkNameWidth = 30;

std::atomic<double> g_startup_t0{-1.0};
StartupLogClock g_clock; // read on the GUI thread only, where the marks are made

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
    return c == u'\n' || c == u'\r' || c == 0x0b || c == 0x0c || c == 0x1c || c == 0x1d || c == 0x1e || c == 0x85
        || c == 0x2028 || c == 0x2029;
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

// One mark and the file it goes to, both fixed when the mark is made; the
// line is put together by the writer, off the thread that makes the marks.
struct PendingStartupLine {
    QString dir;
    QString path;
    QString name;
    double since_t0 = 0.0;
    std::optional<double> age;
    QDateTime local_time; // from the test clock; otherwise taken from `utc_ms`
    qint64 utc_ms = 0;
};

QString format_startup_line(const PendingStartupLine& mark)
{
    const QDateTime now = mark.local_time.isValid() ? mark.local_time : QDateTime::fromMSecsSinceEpoch(mark.utc_ms);
    QString line = now.toString(QStringLiteral("MM-dd HH:mm:ss")) + QStringLiteral("  ")
        + pad_right(mark.name, kMarkNameWidth) + QLatin1Char(' ') + QString::asprintf("%7.3f", mark.since_t0)
        + QStringLiteral(" s");
    if (mark.age)
        line += QStringLiteral("（进程起 %1 s）").arg(QString::asprintf("%6.3f", *mark.age));
    return line;
}

// Lines not yet written, oldest first. `writing` is true from the first queued
// line until a writer has found the queue empty; `writer` is the last writer
// thread started and `writer_alive` whether it still takes new lines: it
// waits a while for more before it ends, so the marks of one start share one
// thread. `release` asks a waiting writer to end now. Never destroyed: a
// writer may still be draining it while the process exits.
struct StartupLogQueue {
    std::mutex lock;
    std::condition_variable idle;
    std::condition_variable wake;
    std::vector<PendingStartupLine> lines;
    bool writing = false;
    bool writer_alive = false;
    bool release = false;
    QPointer<QThread> writer;
};

// How long a writer waits for the next mark before it ends, and the slices
// in which it looks for a request to stop.
constexpr auto kWriterLinger = std::chrono::milliseconds(1500);
constexpr auto kWriterWaitSlice = std::chrono::milliseconds(20);

StartupLogQueue& startup_log_queue()
{
    static auto* queue = new StartupLogQueue;
    return *queue;
}

// Holds the data folder's advisory lock for a rewrite of the log. Another
// process (a second start reporting to the running one) rewrites the same
// file: without it, the rewrite that lands last drops the other's new lines.
class StartupLogFolderLock {
public:
    explicit StartupLogFolderLock(const QString& dir)
        : fd_(::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~StartupLogFolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    StartupLogFolderLock(const StartupLogFolderLock&) = delete;
    StartupLogFolderLock& operator=(const StartupLogFolderLock&) = delete;

private:
    int fd_;
};

// Appends `lines` (all for `path`) in one rewrite through a temporary file, so
// the file is never left half written; a failure loses these lines only.
void append_startup_lines(const QString& dir, const QString& path, const QStringList& added)
{
    try {
        QDir().mkpath(dir);
        const StartupLogFolderLock folder_lock(dir);
        QStringList lines = read_existing_lines(path);
        lines += added;
        if (lines.size() > kStartupLogMaxLines)
            lines = lines.mid(lines.size() - kStartupLogMaxLines);
        QByteArray bytes;
        for (const QString& kept : lines)
            bytes += kept.toUtf8() + '\n';
        replace_file_unflushed(path, bytes);
    } catch (const std::runtime_error&) {
        // A folder that cannot be written loses these lines and reports
        // nothing: the start-up log is no place to raise an alarm from.
    }
}

// Waits for more lines while the writer lingers; false when it should end.
bool wait_for_more_lines(StartupLogQueue& queue, std::unique_lock<std::mutex>& guard)
{
    const auto give_up = std::chrono::steady_clock::now() + kWriterLinger;
    while (queue.lines.empty()) {
        QThread* self = QThread::currentThread();
        if (queue.release || (self && self->isInterruptionRequested()) || std::chrono::steady_clock::now() >= give_up)
            return false;
        queue.wake.wait_for(guard, kWriterWaitSlice);
    }
    return true;
}

void write_pending_startup_lines()
{
    StartupLogQueue& queue = startup_log_queue();
    for (;;) {
        std::vector<PendingStartupLine> batch;
        {
            std::unique_lock<std::mutex> guard(queue.lock);
            if (queue.lines.empty()) {
                queue.writing = false;
                queue.idle.notify_all();
                if (!wait_for_more_lines(queue, guard)) {
                    queue.writer_alive = false;
                    return;
                }
            }
            batch.swap(queue.lines);
        }
        // Lines of one file go out together; a change of data folder between
        // marks starts the next file's group.
        for (size_t first = 0; first < batch.size();) {
            size_t end = first;
            QStringList lines;
            while (end < batch.size() && batch[end].path == batch[first].path)
                lines.append(format_startup_line(batch[end++]));
            append_startup_lines(batch[first].dir, batch[first].path, lines);
            first = end;
        }
    }
}

void queue_startup_line(PendingStartupLine pending)
{
    StartupLogQueue& queue = startup_log_queue();
    {
        const std::lock_guard<std::mutex> guard(queue.lock);
        queue.lines.push_back(std::move(pending));
        queue.writing = true;
        if (queue.writer_alive) {
            queue.wake.notify_one();
            return;
        }
        queue.writer_alive = true;
        queue.release = false;
    }
    bool started = false;
    try {
        auto* writer = GuardedThread::create(write_pending_startup_lines);
        QObject::connect(writer, &QThread::finished, writer, &QObject::deleteLater);
        {
            const std::lock_guard<std::mutex> guard(queue.lock);
            queue.writer = writer;
        }
        start_thread(writer);
        started = writer->isRunning() || writer->isFinished();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("queue_startup_line"));
    }
    if (!started) {
        {
            const std::lock_guard<std::mutex> guard(queue.lock);
            queue.release = true; // no thread to be had: write here, without waiting
        }
        write_pending_startup_lines();
    }
}

} // namespace

void _take_startup_t0()
{
    g_startup_t0.store(startup_clock_now());
}

double _startup_t0()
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
        return std::nullopt; // the mark is then written without the process age
    }
}

void _startup_mark(const QString& name)
{
    try {
        PendingStartupLine mark;
        mark.since_t0 = startup_clock_now() - _startup_t0();
        mark.age = _process_elapsed();
        if (g_clock.local_now)
            mark.local_time = g_clock.local_now();
        else
            mark.utc_ms = QDateTime::currentMSecsSinceEpoch();
        mark.name = name;
        mark.dir = data_dir();
        mark.path = data_file(QStringLiteral("startup.log"));
        queue_startup_line(std::move(mark));
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        _log_exc(QStringLiteral("_startup_mark"));
    }
}

void _flush_startup_marks()
{
    StartupLogQueue& queue = startup_log_queue();
    QPointer<QThread> writer;
    {
        std::unique_lock<std::mutex> guard(queue.lock);
        queue.idle.wait(guard, [&queue] { return !queue.writing; });
        writer = queue.writer;
        queue.release = true;
        queue.wake.notify_all();
    }
    // Until its thread has ended too, so a count of running threads is exact.
    if (writer && writer != QThread::currentThread())
        writer->wait();
}

void _set_startup_log_clock(const StartupLogClock& clock)
{
    g_clock = clock;
}

} // namespace brindle
