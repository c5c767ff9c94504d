// The program started on large record files, each against the empty data
// folder in the same run: 33,000 tasks (years of a busy calendar), a task
// file and a reminder file just under their stores' bounds, all written
// through the stores' own writer in the form add_task and add_reminder give a
// record, and a 200 MB tasks.json past the bound (not read). For each: launch to first frame (the program's own
// startup.log mark, timed from the launch as in bench_startup), the peak
// resident size (VmHWM) after the start-up has settled, and whether the
// store read the file whole (no crash.log note, no copy set aside, the file
// left as it was). Runs on the display it is given (xvfb-run), else offscreen.
//
// bench_record_bounds [rounds]
// bench_record_bounds --write-tasks FOLDER [count]: only writes the tasks.json
// of `count` (33,000) tasks into FOLDER, for a look at the real window.
// bench_record_bounds --write-reminders FOLDER [count]: the same for the
// reminders.json of `count` reminders (as many as fit under the bound).
#include "hostile_tasks_file.h"
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/record_list_file.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/task_manager.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "spawned_process.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using brindle::Json;

// Peak and resident size are read this long after the first frame: the
// start-up's deferred work (the first month's records, the reminder check)
// has run by then.
constexpr int kSettleMs = 4000;
constexpr int kGiveUpMs = 30000;

struct DataSet {
    const char* name;
    const char* file_name; // "tasks.json" or "reminders.json"
    QByteArray bytes;      // empty: no such file
    bool expect_read;      // the store is meant to read the file whole
    qint64 record_count;
};

struct Run {
    double first_frame_s = 0;
    double peak_mb = 0;
    double resident_mb = 0;
    bool read_whole = false;
};

std::optional<double> status_mb(pid_t pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(field) + ":\\s*([0-9]+) kB")
                                          .match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? std::optional<double>(m.captured(1).toDouble() / 1024.0) : std::nullopt;
}

// Whether the store took the file as it is: nothing set aside, no note of a
// file it could not read, and the bytes unchanged.
bool read_whole(const QTemporaryDir& data, const QString& file_name, const QByteArray& written)
{
    if (!QDir(data.path()).entryList({file_name + QStringLiteral(".corrupt-*")}, QDir::Files).isEmpty())
        return false;
    QFile log(data.filePath("crash.log"));
    if (log.open(QIODevice::ReadOnly) && log.readAll().contains(file_name.toUtf8()))
        return false;
    QFile records(data.filePath(file_name));
    return records.open(QIODevice::ReadOnly) && records.readAll() == written;
}

std::optional<Run> program_run(const QString& exe, const QString& runtime_dir, int round, const DataSet& set)
{
    QTemporaryDir data;
    if (!set.bytes.isEmpty()) {
        QFile file(data.filePath(QString::fromLatin1(set.file_name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(set.bytes) != set.bytes.size())
            return std::nullopt;
    }
    std::vector<std::string> settings = {"XDG_RUNTIME_DIR=" + runtime_dir.toStdString(),
                                         "BRINDLECAL_DATA_DIR=" + data.path().toStdString(),
                                         "BRINDLECAL_INSTANCE_SUFFIX=records" + std::to_string(round)};
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        settings.push_back("QT_QPA_PLATFORM=offscreen");
    bench::SpawnedProcess p(exe.toStdString(), {}, settings, false);
    const QRegularExpression mark(QString::fromUtf8("首帧（事件循环启动）.*（进程起\\s*([0-9.]+) s）"));
    std::optional<double> age;
    QElapsedTimer waited;
    waited.start();
    while (p.started() && !age && waited.elapsed() < kGiveUpMs) {
        QFile log(data.filePath("startup.log"));
        if (log.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch m = mark.match(QString::fromUtf8(log.readAll()));
            if (m.hasMatch())
                age = m.captured(1).toDouble();
        }
        if (!age)
            QThread::msleep(10);
    }
    if (!age)
        return std::nullopt;
    Run run;
    run.first_frame_s = *p.since_spawn(*age);
    QThread::msleep(kSettleMs);
    const auto peak = status_mb(p.pid(), "VmHWM");
    const auto resident = status_mb(p.pid(), "VmRSS");
    p.stop();
    if (!peak || !resident)
        return std::nullopt;
    run.peak_mb = *peak;
    run.resident_mb = *resident;
    run.read_whole = set.bytes.isEmpty() || read_whole(data, QString::fromLatin1(set.file_name), set.bytes);
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// `count` tasks in the form add_task gives one, written by the store's writer.
QByteArray tasks_written_by_the_store(int count)
{
    QTemporaryDir folder;
    brindle::set_data_dir_override(folder.path());
    const auto clock = [] { return QDateTime(QDate(2026, 12, 1), QTime(10, 20, 30)); };
    Json model =
        brindle::TaskManager(clock).add_task(QStringLiteral("每周例会与项目进度同步"), QStringLiteral("2026-12-01"),
                                             QStringLiteral("once"), QStringLiteral("none"), nullptr, nullptr, "09:30");
    Json tasks = Json::array();
    for (int i = 1; i <= count; ++i) {
        model["id"] = i;
        model["name"] = "每周例会与项目进度同步 " + std::to_string(i);
        model["date"] = QDate(2024, 1, 1).addDays(i % 1500).toString(Qt::ISODate).toStdString();
        tasks.push_back(model);
    }
    brindle::RecordListFile(brindle::tasks_file(), brindle::kTaskFileMaxBytes).save(tasks);
    QFile file(brindle::tasks_file());
    QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    brindle::set_data_dir_override(QString());
    return bytes;
}

// `count` reminders in the form add_reminder gives one, written by the
// store's writer: most of them once, every fourth a daily one with an end
// date (a two-line date cell).
QByteArray reminders_written_by_the_store(int count)
{
    QTemporaryDir folder;
    brindle::set_data_dir_override(folder.path());
    Json once;
    Json daily;
    {
        brindle::ReminderManager manager;
        once = manager.add_reminder(QStringLiteral("每周例会与项目进度同步"), QStringLiteral("2026-12-01 09:30"), 1);
        daily = manager.add_reminder(QStringLiteral("每周例会与项目进度同步"), QStringLiteral("2026-12-01 09:30"), 1,
                                     QStringLiteral("repeat"), QStringLiteral("daily"), 1, "2027-12-31", "07:45");
    }
    Json reminders = Json::array();
    for (int i = 1; i <= count; ++i) {
        Json model = i % 4 == 0 ? daily : once;
        model["id"] = i;
        model["title"] = "每周例会与项目进度同步 " + std::to_string(i);
        reminders.push_back(model);
    }
    brindle::RecordListFile(brindle::reminders_file(), brindle::kReminderFileMaxBytes).save(reminders);
    QFile file(brindle::reminders_file());
    QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    brindle::set_data_dir_override(QString());
    return bytes;
}

// As many reminders as fit under the reminder store's bound, by the size of
// a thousand of them.
int reminders_near_the_bound()
{
    const qint64 sample = reminders_written_by_the_store(1000).size();
    return int(1000 * (brindle::kReminderFileMaxBytes * 0.99) / double(std::max<qint64>(1, sample)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && (QByteArray(argv[1]) == "--write-tasks" || QByteArray(argv[1]) == "--write-reminders")) {
        const bool tasks = QByteArray(argv[1]) == "--write-tasks";
        const QByteArray bytes = tasks
            ? tasks_written_by_the_store(argc > 3 ? atoi(argv[3]) : 33000)
            : reminders_written_by_the_store(argc > 3 ? atoi(argv[3]) : reminders_near_the_bound());
        QFile file(QDir(QString::fromLocal8Bit(argv[2])).filePath(tasks ? "tasks.json" : "reminders.json"));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? 0 : 1;
    }
    const QString program = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../bin/BrindleCalendar");
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QByteArray busy = tasks_written_by_the_store(33000);
    // As many as fit under the bound, by the size of the busy file's records.
    const int near_count = int(33000 * (brindle::kTaskFileMaxBytes * 0.99) / busy.size());
    const QByteArray near_bound = tasks_written_by_the_store(near_count);
    const int reminder_count = reminders_near_the_bound();
    const std::vector<DataSet> sets = {
        {"empty data folder", "tasks.json", QByteArray(), true, 0},
        {"33,000 tasks", "tasks.json", busy, true, 33000},
        {"tasks near the bound", "tasks.json", near_bound, true, near_count},
        {"reminders near the bound", "reminders.json", reminders_written_by_the_store(reminder_count), true,
         reminder_count},
        {"200 MB tasks.json past the bound", "tasks.json", hostile_tasks_file(), false, 0},
    };
    for (const DataSet& set : sets)
        std::printf("%-34s %10.1f MB%s\n", set.name, set.bytes.size() / 1048576.0,
                    set.record_count ? qPrintable(QStringLiteral(" (%1 records)").arg(set.record_count)) : "");
    std::printf("task store bound %.0f MB, reminder store bound %.0f MB; display %s\n",
                brindle::kTaskFileMaxBytes / 1048576.0, brindle::kReminderFileMaxBytes / 1048576.0,
                qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : qPrintable(qEnvironmentVariable("DISPLAY")));

    program_run(program, runtime.path(), -1, sets[0]); // warms the page cache
    std::vector<std::vector<Run>> runs(sets.size());
    for (int r = 0; r < rounds; ++r) {
        for (size_t s = 0; s < sets.size(); ++s) {
            const auto run = program_run(program, runtime.path(), int(r * 10 + s), sets[s]);
            if (!run) {
                std::fprintf(stderr, "round %d, %s: no first frame or no figures\n", r, sets[s].name);
                return 1;
            }
            runs[s].push_back(*run);
            std::printf("round %d  %-34s first frame %.3f s  peak %.1f MB  resident %.1f MB  %s\n", r, sets[s].name,
                        run->first_frame_s, run->peak_mb, run->resident_mb,
                        run->read_whole ? "read whole" : "not read (or set aside)");
        }
    }
    bool as_meant = true;
    std::printf("\nmedians over %d rounds:\n", rounds);
    for (size_t s = 0; s < sets.size(); ++s) {
        std::vector<double> frame, peak, resident;
        bool whole = true;
        for (const Run& run : runs[s]) {
            frame.push_back(run.first_frame_s);
            peak.push_back(run.peak_mb);
            resident.push_back(run.resident_mb);
            whole = whole && run.read_whole;
        }
        as_meant = as_meant && whole == sets[s].expect_read;
        std::printf("  %-34s first frame %.3f s  peak %.1f MB  resident %.1f MB  %s\n", sets[s].name, median(frame),
                    median(peak), median(resident), whole ? "read whole" : "not read");
    }
    if (!as_meant)
        std::printf("a file was not handled as meant (see the rounds above)\n");
    return as_meant ? 0 : 1;
}
