// The built program itself, started as a separate process on the offscreen
// platform with its own data folder, runtime folder and instance suffix.
#include "support/temp_data_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Calendar/app/brindle_calendar_app.h"

namespace brindle {
namespace {

const QString PROGRAM = QStringLiteral(BRINDLE_BINARY_DIR "/bin/BrindleCalendar");
const QString FIRST_FRAME = QStringLiteral("首帧（事件循环启动）");

bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeout_ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// One private set-up of the program: data folder, runtime folder, suffix.
struct Instance {
    QTemporaryDir data_;
    QTemporaryDir runtime_;
    QString suffix_ = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);

    Instance() { QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }

    std::unique_ptr<QProcess> start(const QMap<QString, QString>& extra = {}) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        env.insert("BRINDLECAL_DATA_DIR", data_.path());
        env.insert("BRINDLECAL_INSTANCE_SUFFIX", suffix_);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        p->setProcessEnvironment(env);
        p->start(PROGRAM, {});
        return p;
    }
    QString log() const { return QString::fromUtf8(test::read_bytes(data_.filePath("startup.log"))); }
    bool wait_for_mark(const QString& mark, int timeout_ms = 20000) const
    {
        return wait_until([&] { return log().contains(mark); }, timeout_ms);
    }
};

// Closes the program the way a session end does and waits for it.
::testing::AssertionResult terminate_cleanly(QProcess& p)
{
    p.terminate();
    if (!p.waitForFinished(30000))
        return ::testing::AssertionFailure() << "did not end after SIGTERM";
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return ::testing::AssertionFailure() << "exit " << p.exitCode() << " status " << p.exitStatus() << "\n"
                                             << p.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

class Program : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QFile::exists(PROGRAM)) << PROGRAM.toStdString(); }
};

TEST_F(Program, SecondStartShowsTheFirstAndExits)
{
    Instance inst;
    auto first = inst.start();
    ASSERT_TRUE(inst.wait_for_mark(FIRST_FRAME));

    QElapsedTimer clock;
    clock.start();
    auto second = inst.start();
    ASSERT_TRUE(second->waitForFinished(10000));
    RecordProperty("second_start_ms", int(clock.elapsed()));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(inst.wait_for_mark(QStringLiteral("激活请求：窗口置前"), 10000)) << inst.log().toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(terminate_cleanly(*first));
}

TEST_F(Program, DifferentSuffixesRunSideBySide)
{
    Instance a, b;
    auto pa = a.start();
    auto pb = b.start();
    ASSERT_TRUE(a.wait_for_mark(FIRST_FRAME));
    ASSERT_TRUE(b.wait_for_mark(FIRST_FRAME));
    EXPECT_EQ(pa->state(), QProcess::Running);
    EXPECT_EQ(pb->state(), QProcess::Running);
    EXPECT_TRUE(terminate_cleanly(*pa));
    EXPECT_TRUE(terminate_cleanly(*pb));
}

TEST_F(Program, StartupMarksInOrderTranslationTraceAndCleanExit)
{
    Instance inst;
    auto p = inst.start({{"BRINDLECAL_I18N_TRACE", "1"}});
    // The marks reached so far say where a start that never got there stands.
    ASSERT_TRUE(inst.wait_for_mark(QStringLiteral("启动后 1.2s（排程任务跑完）")))
        << inst.log().toStdString() << "\nstate " << p->state() << ", stderr:\n"
        << p->readAllStandardError().toStdString();
    EXPECT_TRUE(terminate_cleanly(*p));

    const QStringList marks = {
        QStringLiteral("进入 main"),
        QStringLiteral("QApplication + 外观补丁就绪"),
        QStringLiteral("工具页·文件提取"),
        QStringLiteral("工具页·文件搜索"),
        QStringLiteral("工具页·股票行情"),
        QStringLiteral("工具页·股票回测"),
        QStringLiteral("工具页·内存释放"),
        QStringLiteral("工具页·计算器"),
        QStringLiteral("工具页·就绪"),
        QStringLiteral("主窗口构造完成"),
        QStringLiteral("主窗口 show 返回（首绘已入队）"),
        FIRST_FRAME,
        QStringLiteral("启动后 1.2s（排程任务跑完）"),
    };
    const QStringList lines = inst.log().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), marks.size()) << inst.log().toStdString();
    for (int i = 0; i < marks.size(); ++i) {
        EXPECT_TRUE(lines[i].contains(marks[i])) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains(QStringLiteral("（进程起"))) << lines[i].toStdString();
    }

    const QString out = QString::fromUtf8(p->readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("[i18n] 已装载翻译: ['qm', 'qm']；搜索目录: ['"))) << out.toStdString();
    // Every step of the close ran without a fault. How long it waited for
    // each thread is its budget's (250 ms on the clock, which a loaded
    // machine may spend on the saves before the media thread's turn): a
    // thread still ending then is left to the process's end, whose clean
    // exit is checked above.
    EXPECT_FALSE(test::read_bytes(inst.data_.filePath("crash.log")).contains("closeEvent:"));
}

TEST_F(Program, GeometryAndSplitterStateSurviveARestart)
{
    Instance inst;
    QByteArray geometry, splitter_state;
    {
        // The state a user leaves behind, made by the same window class.
        test::TempDataDir scratch;
        BrindleCalendarApp w(AppFeatures::null_features());
        // Within the offscreen screen (800 × 800): a larger window is kept on it.
        w.setGeometry(0, 40, 800, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.widgets().splitter->setSizes({380, 250});
        geometry = w.saveGeometry();
        splitter_state = w.widgets().splitter->saveState();
        w.close();
    }
    QJsonObject stored;
    stored["geometry"] = QString::fromLatin1(geometry.toBase64());
    stored["splitter_state"] = QString::fromLatin1(splitter_state.toBase64());
    test::write_bytes(inst.data_.filePath("window_config.json"), QJsonDocument(stored).toJson());

    auto p = inst.start();
    ASSERT_TRUE(inst.wait_for_mark(FIRST_FRAME));
    EXPECT_TRUE(terminate_cleanly(*p));

    const QJsonObject saved =
        QJsonDocument::fromJson(test::read_bytes(inst.data_.filePath("window_config.json"))).object();
    const QByteArray saved_geometry = QByteArray::fromBase64(saved["geometry"].toString().toLatin1());
    const QByteArray saved_splitter = QByteArray::fromBase64(saved["splitter_state"].toString().toLatin1());
    EXPECT_EQ(saved_splitter, splitter_state);

    QWidget probe;
    probe.setWindowFlags(Qt::FramelessWindowHint);
    ASSERT_TRUE(probe.restoreGeometry(saved_geometry));
    EXPECT_EQ(probe.geometry(), QRect(0, 40, 800, 700));
    QSplitter probe_splitter;
    probe_splitter.addWidget(new QWidget);
    probe_splitter.addWidget(new QWidget);
    ASSERT_TRUE(probe_splitter.restoreState(saved_splitter));
}

// Name, inode and change time of every JSON store in the folder: a rewrite
// with the same bytes still shows as a new inode (the rename) and time.
QStringList store_identities(const QString& folder)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList({"*.json"}, QDir::Files, QDir::Name)) {
        struct stat st { };
        if (::stat(QFile::encodeName(QDir(folder).filePath(name)).constData(), &st) == 0)
            out << QStringLiteral("%1 %2 %3.%4")
                       .arg(name)
                       .arg(st.st_ino)
                       .arg(st.st_mtim.tv_sec)
                       .arg(st.st_mtim.tv_nsec);
    }
    return out;
}

TEST_F(Program, AStartWritesNoStoreBack)
{
    Instance inst;
    {
        // A first run leaves its stores behind.
        auto first = inst.start();
        ASSERT_TRUE(inst.wait_for_mark(FIRST_FRAME));
        ASSERT_TRUE(terminate_cleanly(*first));
    }
    const QStringList before = store_identities(inst.data_.path());
    ASSERT_TRUE(before.join(' ').contains("window_config.json")) << before.join('\n').toStdString();
    test::write_bytes(inst.data_.filePath("startup.log"), QByteArray());

    auto p = inst.start();
    ASSERT_TRUE(inst.wait_for_mark(QStringLiteral("启动后 1.2s（排程任务跑完）")));
    EXPECT_EQ(store_identities(inst.data_.path()), before);
    EXPECT_TRUE(terminate_cleanly(*p));
}

TEST_F(Program, TerminationDuringStartUpStillClosesInOrder)
{
    Instance inst;
    auto p = inst.start();
    // The first mark is written once the signal handling is in place, long
    // before the window exists.
    ASSERT_TRUE(inst.wait_for_mark(QStringLiteral("进入 main")));
    EXPECT_TRUE(terminate_cleanly(*p));
}

} // namespace
} // namespace brindle
