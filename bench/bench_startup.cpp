// Process start to first frame of the program against two reference programs
// built the same way: a bare QMainWindow, and the fair reference, a bare
// QMainWindow showing one line of Chinese text in the program's font (both
// then pay the CJK font load). All report their own age at the first
// event-loop turn after show (the program in startup.log); runs alternate so
// all see the same machine state. Then the resident size of the program and
// of both references after start-up, idle.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Resident size is read this long after the first frame: the start-up's
// deferred work and the release of its freed memory are over by then.
constexpr int kIdleBeforeRssMs = 5000;

QProcessEnvironment base_env(const QString& runtime_dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime_dir);
    return env;
}

std::optional<double> resident_mb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QRegularExpressionMatch m =
        QRegularExpression("VmRSS:\\s*([0-9]+) kB").match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? std::optional<double>(m.captured(1).toDouble() / 1024.0) : std::nullopt;
}

void idle_then_sample(QProcess& p, std::optional<double>* rss)
{
    if (!rss)
        return;
    QThread::msleep(kIdleBeforeRssMs);
    *rss = resident_mb(p.processId());
}

// A reference program: its age at the first frame from its output.
std::optional<double> reference_run(const QString& exe, const QString& runtime_dir,
                                    std::optional<double>* rss = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(base_env(runtime_dir));
    p.start(exe, rss ? QStringList{"--stay"} : QStringList{});
    const QRegularExpression mark("first_frame ([0-9.]+)");
    QString out;
    std::optional<double> age;
    QElapsedTimer waited;
    waited.start();
    while (!age && waited.elapsed() < 30000 && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        out += QString::fromUtf8(p.readAllStandardOutput());
        if (const QRegularExpressionMatch m = mark.match(out); m.hasMatch())
            age = m.captured(1).toDouble();
    }
    if (age)
        idle_then_sample(p, rss);
    p.terminate();
    p.waitForFinished(30000);
    return age;
}

std::optional<double> program_run(const QString& exe, const QString& runtime_dir, int round,
                                  std::optional<double>* rss = nullptr)
{
    QTemporaryDir data;
    QProcessEnvironment env = base_env(runtime_dir);
    env.insert("BRINDLECAL_DATA_DIR", data.path());
    env.insert("BRINDLECAL_INSTANCE_SUFFIX", QString("bench%1").arg(round));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, {});
    const QRegularExpression mark(QString::fromUtf8("首帧（事件循环启动）.*（进程起\\s*([0-9.]+) s）"));
    std::optional<double> age;
    QElapsedTimer waited;
    waited.start();
    while (!age && waited.elapsed() < 30000) {
        QFile log(data.filePath("startup.log"));
        if (log.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch m = mark.match(QString::fromUtf8(log.readAll()));
            if (m.hasMatch())
                age = m.captured(1).toDouble();
        }
        if (!age)
            QThread::msleep(10);
    }
    if (age)
        idle_then_sample(p, rss);
    p.terminate();
    p.waitForFinished(30000);
    return age;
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
            std::fprintf(stderr, "round %d failed (bare %s, chinese label %s, program %s)\n", i,
                         b ? "ok" : "no value", c ? "ok" : "no value", p ? "ok" : "no value");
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
    std::printf("median process start -> first frame: bare QMainWindow %.3f s, Chinese-label QMainWindow %.3f s, "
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
    return 0;
}
