// Process start to first frame of the program against a bare QMainWindow
// program built the same way, as a ratio measured in one run. Both report
// their own age at the first event-loop turn after show (the program in
// startup.log); runs alternate so both see the same machine state.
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

QProcessEnvironment base_env(const QString& runtime_dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime_dir);
    return env;
}

std::optional<double> bare_run(const QString& exe, const QString& runtime_dir)
{
    QProcess p;
    p.setProcessEnvironment(base_env(runtime_dir));
    p.start(exe, {});
    if (!p.waitForFinished(30000))
        return std::nullopt;
    const QRegularExpressionMatch m =
        QRegularExpression("first_frame ([0-9.]+)").match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? std::optional<double>(m.captured(1).toDouble()) : std::nullopt;
}

std::optional<double> program_run(const QString& exe, const QString& runtime_dir, int round)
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
    const QString program = QDir::cleanPath(dir + "/../bin/BrindleCalendar");
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // One unmeasured start of each warms the page cache.
    bare_run(bare, runtime.path());
    program_run(program, runtime.path(), -1);

    std::vector<double> bare_s, program_s;
    for (int i = 0; i < rounds; ++i) {
        const auto b = bare_run(bare, runtime.path());
        const auto p = program_run(program, runtime.path(), i);
        if (!b || !p) {
            std::fprintf(stderr, "round %d failed (bare %s, program %s)\n", i, b ? "ok" : "no value",
                         p ? "ok" : "no value");
            return 1;
        }
        bare_s.push_back(*b);
        program_s.push_back(*p);
        std::printf("round %d: bare %.3f s, program %.3f s\n", i, *b, *p);
    }
    const double mb = median(bare_s);
    const double mp = median(program_s);
    std::printf("median process start -> first frame: bare QMainWindow %.3f s, BrindleCalendar %.3f s, ratio %.2f\n",
                mb, mp, mp / mb);
    return 0;
}
