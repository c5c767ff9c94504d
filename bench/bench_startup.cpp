// Process start to first frame of the program against two reference programs
// built the same way: a bare QMainWindow, and the fair reference, a bare
// QMainWindow showing one line of Chinese text in the program's font (both
// then pay the CJK font load). All report their own age at the first
// event-loop turn after show (the program in startup.log), which is timed
// from the launch (see spawned_process.h); runs alternate so all see the same
// machine state. Then the resident size of the program and
// of both references after start-up, idle. Last, the program started on a
// data folder holding a 200 MB tasks.json against the program on an empty
// one: the file is past its bound and is not read.
#include "hostile_tasks_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "spawned_process.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Resident size is read this long after the first frame: the start-up's
// deferred work and the release of its freed memory are over by then.
constexpr int kIdleBeforeRssMs = 5000;
constexpr int kGiveUpMs = 30000;

std::vector<std::string> base_settings(const QString& runtime_dir)
{
    return {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime_dir.toStdString()};
}

std::optional<double> resident_mb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QRegularExpressionMatch m =
        QRegularExpression("VmRSS:\\s*([0-9]+) kB").match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? std::optional<double>(m.captured(1).toDouble() / 1024.0) : std::nullopt;
}

// The seconds from the launch to the first frame, once the child has
// reported its age there; with `rss`, the resident size after idling too.
std::optional<double> finish_run(bench::SpawnedProcess& p, std::optional<double> age, std::optional<double>* rss)
{
    if (!age)
        return std::nullopt;
    const std::optional<double> elapsed = p.since_spawn(*age);
    if (rss) {
        QThread::msleep(kIdleBeforeRssMs);
        *rss = resident_mb(p.pid());
    }
    p.stop();
    return elapsed;
}

// A reference program: its age at the first frame from its output.
std::optional<double> reference_run(const QString& exe, const QString& runtime_dir,
                                    std::optional<double>* rss = nullptr)
{
    bench::SpawnedProcess p(exe.toStdString(), rss ? std::vector<std::string>{"--stay"} : std::vector<std::string>{},
                            base_settings(runtime_dir), true);
    const QRegularExpression mark("first_frame ([0-9.]+)");
    std::string out;
    std::optional<double> age;
    QElapsedTimer waited;
    waited.start();
    while (p.started() && !age && waited.elapsed() < kGiveUpMs && p.read_output(out, 100))
        if (const QRegularExpressionMatch m = mark.match(QString::fromStdString(out)); m.hasMatch())
            age = m.captured(1).toDouble();
    return finish_run(p, age, rss);
}

std::optional<double> program_run(const QString& exe, const QString& runtime_dir, int round,
                                  std::optional<double>* rss = nullptr, const QByteArray* tasks = nullptr)
{
    QTemporaryDir data;
    if (tasks) {
        QFile file(data.filePath("tasks.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(*tasks) != tasks->size())
            return std::nullopt;
    }
    std::vector<std::string> settings = base_settings(runtime_dir);
    settings.push_back("BRINDLECAL_DATA_DIR=" + data.path().toStdString());
    settings.push_back("BRINDLECAL_INSTANCE_SUFFIX=bench" + std::to_string(round));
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
    return finish_run(p, age, rss);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString bare = dir + "/bare_main_window";
    const QString cjk = dir + "/cjk_label_window";
    const QString program = QDir::cleanPath(dir + "/../bin/BrindleCalendar");
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const int memory_rounds = argc > 2 ? std::max(0, atoi(argv[2])) : 3;
    const int large_file_rounds = argc > 3 ? std::max(0, atoi(argv[3])) : 3;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // One unmeasured start of each warms the page cache.
    reference_run(bare, runtime.path());
    reference_run(cjk, runtime.path());
    program_run(program, runtime.path(), -1);

    std::vector<double> bare_s, cjk_s, program_s;
    for (int i = 0; i < rounds; ++i) {
        const auto b = reference_run(bare, runtime.path());
        const auto c = reference_run(cjk, runtime.path());
        const auto p = program_run(program, runtime.path(), i);
        if (!b || !c || !p) {
            std::fprintf(stderr, "round %d failed (bare %s, chinese label %s, program %s)\n", i, b ? "ok" : "no value",
                         c ? "ok" : "no value", p ? "ok" : "no value");
            return 1;
        }
        bare_s.push_back(*b);
        cjk_s.push_back(*c);
        program_s.push_back(*p);
        std::printf("round %d: bare %.3f s, chinese label %.3f s, program %.3f s\n", i, *b, *c, *p);
    }
    const double mb = median(bare_s);
    const double mc = median(cjk_s);
    const double mp = median(program_s);
    std::printf("median launch -> first frame: bare QMainWindow %.3f s, Chinese-label QMainWindow %.3f s, "
                "BrindleCalendar %.3f s\n",
                mb, mc, mp);
    std::printf("ratio against the Chinese-label reference %.2f, against the bare window %.2f\n", mp / mc, mp / mb);

    std::vector<double> bare_mb, cjk_mb, program_mb;
    for (int i = 0; i < memory_rounds; ++i) {
        std::optional<double> b, c, p;
        reference_run(bare, runtime.path(), &b);
        reference_run(cjk, runtime.path(), &c);
        program_run(program, runtime.path(), 100 + i, &p);
        if (!b || !c || !p) {
            std::fprintf(stderr, "memory round %d failed\n", i);
            return 1;
        }
        bare_mb.push_back(*b);
        cjk_mb.push_back(*c);
        program_mb.push_back(*p);
        std::printf("memory round %d: bare %.1f MB, chinese label %.1f MB, program %.1f MB\n", i, *b, *c, *p);
    }
    if (memory_rounds > 0)
        std::printf("median resident size %.1f s after the first frame: bare QMainWindow %.1f MB, "
                    "Chinese-label QMainWindow %.1f MB, BrindleCalendar %.1f MB, "
                    "ratio against the Chinese-label reference %.2f\n",
                    kIdleBeforeRssMs / 1000.0, median(bare_mb), median(cjk_mb), median(program_mb),
                    median(program_mb) / median(cjk_mb));

    if (large_file_rounds == 0)
        return 0;
    const QByteArray tasks = hostile_tasks_file();
    std::vector<double> empty_s, large_s, empty_mb, large_mb;
    for (int i = 0; i < large_file_rounds; ++i) {
        std::optional<double> e_rss, l_rss;
        const auto e = program_run(program, runtime.path(), 200 + i, &e_rss);
        const auto l = program_run(program, runtime.path(), 300 + i, &l_rss, &tasks);
        if (!e || !l || !e_rss || !l_rss) {
            std::fprintf(stderr, "large file round %d failed\n", i);
            return 1;
        }
        empty_s.push_back(*e);
        large_s.push_back(*l);
        empty_mb.push_back(*e_rss);
        large_mb.push_back(*l_rss);
        std::printf("large file round %d: empty folder %.3f s %.1f MB, 200 MB tasks.json %.3f s %.1f MB\n", i, *e,
                    *e_rss, *l, *l_rss);
    }
    std::printf("median launch -> first frame with a %.0f MB tasks.json %.3f s against %.3f s on an empty data "
                "folder; resident %.1f MB against %.1f MB\n",
                tasks.size() / 1048576.0, median(large_s), median(empty_s), median(large_mb), median(empty_mb));
    return 0;
}
