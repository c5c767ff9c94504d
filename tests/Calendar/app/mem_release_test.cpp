// The memory-release page on the fake working-set layer, the release run's
// rules, the Linux layer against the real system (only the test's own child
// is ever released), and the theme check box's pixels.
#include "Calendar/app/mem_release_run.h"
#include "Calendar/app/mem_release_worker.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/app/theme_check_box.h"
#include "platform/linux_working_set.h"
#include "tools_view_fixture.h"
#include "window_clicks.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace brindle {
namespace {

using test::ToolsWindow;

QByteArray stored_config(const ToolsWindow& t)
{
    return test::read_bytes(t.data_.file("config.json"));
}

TEST(MemReleasePage, StoredIntervalIsClampedAndRewritten)
{
    {
        ToolsWindow t(R"({"mem_release_interval": 0})");
        test::click_tool_tab(*t.w_, 4); // the page reads the settings when it is built
        EXPECT_EQ(t.w_->widgets().mem_release_interval->value(), 10);
        EXPECT_TRUE(stored_config(t).contains(R"("mem_release_interval": 10)"));
    }
    {
        ToolsWindow t(R"({"mem_release_interval": 500, "mem_release_timed": true})");
        test::click_tool_tab(*t.w_, 4);
        EXPECT_EQ(t.w_->widgets().mem_release_interval->value(), 180);
        EXPECT_TRUE(stored_config(t).contains(R"("mem_release_interval": 180)"));
        EXPECT_EQ(t.w_->widgets().mem_timer->interval(), 180 * 60 * 1000);
    }
}

TEST(MemReleasePage, StatusFollowsTheService)
{
    ToolsWindow t(R"({"mem_release_autostart": true})");
    BrindleCalendarApp& w = *t.w_;
    EXPECT_TRUE(w.state().mem_release_service_running);
    test::click_tool_tab(w, 4);
    EXPECT_EQ(w.widgets().mem_release_status->text(),
              QStringLiteral("自动释放服务：运行中（每 10 分钟，但定时释放未启用）"));
    w.widgets().mem_release_timed_chk->setChecked(true);
    EXPECT_EQ(w.widgets().mem_release_status->text(), QStringLiteral("自动释放服务：运行中（每 10 分钟自动释放）"));
    // Clearing the timed box stops the service although auto-start stays.
    w.widgets().mem_release_timed_chk->setChecked(false);
    EXPECT_FALSE(w.state().mem_release_service_running);
    EXPECT_EQ(w.widgets().mem_release_status->text(), QStringLiteral("自动释放服务：未启动"));
    w.widgets().mem_release_timed_chk->setChecked(true);
    w.widgets().mem_release_autostart_chk->setChecked(false);
    EXPECT_TRUE(w.state().mem_release_service_running);
    w.widgets().mem_release_interval->setValue(3);
    EXPECT_EQ(w.widgets().mem_timer->interval(), 3 * 60 * 1000);
    EXPECT_TRUE(stored_config(t).contains(R"("mem_release_timed": true)"));
}

constexpr std::uint64_t kMiB = 1048576u;

// Clicks release-now and waits for the run's answer on the event loop.
void release_now(BrindleCalendarApp& w)
{
    w.widgets().mem_release_now_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.widgets().mem_release_now_btn->isEnabled(); }, 10000));
}

TEST(MemReleasePage, ReleaseNowReportsTheProgramsOwnAndTheMachinesMemoryApart)
{
    ToolsWindow t;
    BrindleCalendarApp& w = *t.w_;
    test::click_tool_tab(w, 4);
    t.layer_->processes_ = {{4242, QStringLiteral("BrindleCalendar"), false},
                            {7, QStringLiteral("Notepad.EXE"), false},
                            {8, QStringLiteral("csrss.exe"), false},
                            {9, QStringLiteral("editor"), false},
                            {1, QStringLiteral("systemd"), true}};
    t.layer_->avail_ = {1000 * kMiB, 1000 * kMiB};
    t.layer_->resident_ = {300 * kMiB, 300 * kMiB};
    release_now(w);
    EXPECT_EQ(w.widgets().mem_release_status->text(),
              QStringLiteral("上次释放：处理 3 个进程，跳过 2 个；系统可用内存变化 +0.0 MB（本程序释放 0.0 MB）"));
    // The machine gained far more than the program gave back: each figure
    // stays with its owner.
    t.layer_->avail_ = {1000 * kMiB, 1000 * kMiB + 247149363u};
    t.layer_->resident_ = {300 * kMiB, 300 * kMiB - 734003u};
    w.widgets().mem_release_excludes->setPlainText(QStringLiteral("notepad"));
    release_now(w);
    EXPECT_EQ(w.widgets().mem_release_status->text(),
              QStringLiteral("上次释放：处理 2 个进程，跳过 3 个；系统可用内存变化 +235.7 MB（本程序释放 0.7 MB）"));
    EXPECT_TRUE(stored_config(t).contains(R"("mem_release_excludes": "notepad")"));

    t.layer_->list_throws_ = true;
    release_now(w);
    EXPECT_TRUE(w.widgets().mem_release_status->text().startsWith(QStringLiteral("释放失败：")));
    test::click_tool_tab(w, 4); // showing the page again refreshes its line
    EXPECT_EQ(w.widgets().mem_release_status->text(), QStringLiteral("自动释放服务：未启动"));
}

// The run goes on its own thread: while it is held, the window's loop
// turns, the button cannot start a second run, and the line shows the
// progress instead of the service text.
TEST(MemReleasePage, ReleaseNowRunsOffTheGuiThreadAndShowsItsProgress)
{
    ToolsWindow t;
    BrindleCalendarApp& w = *t.w_;
    test::click_tool_tab(w, 4);
    t.layer_->processes_ = {{7, QStringLiteral("editor"), false}, {9, QStringLiteral("viewer"), false}};
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> entered{0};
    t.layer_->on_release_ = [&] {
        ++entered;
        // Bounded, so that a run on the GUI thread fails the checks below
        // instead of waiting for itself.
        std::unique_lock<std::mutex> lock(gate);
        opened.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
    };
    w.widgets().mem_release_now_btn->click();
    EXPECT_FALSE(w.widgets().mem_release_now_btn->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load() == 1; }, 10000));
    test::click_tool_tab(w, 4); // a refresh keeps the run's line
    EXPECT_EQ(w.widgets().mem_release_status->text(), QStringLiteral("正在释放内存…"));
    w.widgets().mem_release_now_btn->click(); // disabled: no second run
    EXPECT_TRUE(w.state().mem_release_running);
    {
        std::lock_guard<std::mutex> lock(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.widgets().mem_release_now_btn->isEnabled(); }, 10000));
    EXPECT_NE(t.layer_->release_thread_, QThread::currentThread());
    EXPECT_EQ(t.layer_->released_, (std::vector<std::int64_t>{7, 9}));
    EXPECT_TRUE(w.widgets().mem_release_status->text().startsWith(QStringLiteral("上次释放：处理 2 个进程")));
    EXPECT_FALSE(w.state().mem_release_running);
}

TEST(MemReleasePage, ServiceTickLeavesTheProgramOut)
{
    ToolsWindow t(R"({"mem_release_timed": true})");
    t.layer_->processes_ = {{4242, QStringLiteral("BrindleCalendar"), false}, {7, QStringLiteral("editor"), false}};
    test::run_out(t.w_->widgets().mem_timer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.w_->state().mem_release_running; }, 10000));
    EXPECT_EQ(t.layer_->released_, (std::vector<std::int64_t>{7}));
    EXPECT_NE(t.layer_->release_thread_, QThread::currentThread());
    // The program's own release runs on a worker too.
    t.layer_->release_thread_ = nullptr;
    t.w_->startup_ws_trim();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.w_->state().self_release_running; }, 10000));
    EXPECT_EQ(t.layer_->released_.back(), 4242);
    EXPECT_NE(t.layer_->release_thread_, QThread::currentThread());
    EXPECT_NE(t.layer_->release_thread_, nullptr);
}

TEST(MemReleaseRun, CountsByRule)
{
    FakeWorkingSet layer;
    layer.processes_ = {{4242, QStringLiteral("self"), false},    {2, QStringLiteral("DWM.EXE"), false},
                        {3, QStringLiteral("Chrome.exe"), false}, {4, QStringLiteral("gone"), false},
                        {5, QStringLiteral("broken"), false},     {6, QStringLiteral("kworker/0:1"), true}};
    layer.results_[4] = false;
    layer.throwing_pid_ = 5;
    const MemReleaseCounts c = mem_release_run(layer, _mem_parse_excludes(QStringLiteral("chrome")), false);
    EXPECT_EQ(c.trimmed, 0);
    EXPECT_EQ(c.skipped, 4);
    EXPECT_EQ(c.errors, 2);
    const MemReleaseCounts with_self = mem_release_run(layer, {}, true);
    EXPECT_EQ(with_self.trimmed, 2);
}

TEST(MemReleaseRun, ExcludedNamesParse)
{
    const QSet<QString> names =
        _mem_parse_excludes(QStringLiteral("notepad, Chrome.EXE\n\n  explorer  \na.exe.exe,foo.dll,a，b"));
    EXPECT_EQ(names,
              (QSet<QString>{QStringLiteral("notepad"), QStringLiteral("chrome"), QStringLiteral("explorer"),
                             QStringLiteral("a.exe"), QStringLiteral("foo.dll"), QStringLiteral("a，b")}));
    EXPECT_TRUE(_mem_parse_excludes(QString()).isEmpty());
    EXPECT_EQ(_mem_critical().size(), 15);
}

// The status line's figures: the usual line whole and first, with the
// machine's change of available memory, then the program's own resident
// size fall in parentheses, each with its sign.
TEST(MemReleaseSummary, NamesWhoseMemoryEachFigureIs)
{
    struct Case {
        std::uint64_t self_before, self_after, avail_before, avail_after;
        const char* expected;
    };
    const Case cases[] = {
        {300 * kMiB, 300 * kMiB, 1000 * kMiB, 1000 * kMiB,
         "上次释放：处理 3 个进程，跳过 2 个；系统可用内存变化 +0.0 MB（本程序释放 0.0 MB）"},
        {300 * kMiB, 300 * kMiB - 734003u, 1000 * kMiB, 1000 * kMiB + 247149363u,
         "上次释放：处理 3 个进程，跳过 2 个；系统可用内存变化 +235.7 MB（本程序释放 0.7 MB）"},
        // Other programs took memory meanwhile, and the program grew.
        {300 * kMiB, 301 * kMiB, 1000 * kMiB, 1000 * kMiB - 3670016u,
         "上次释放：处理 3 个进程，跳过 2 个；系统可用内存变化 -3.5 MB（本程序释放 -1.0 MB）"},
    };
    for (const Case& c : cases) {
        MemReleaseReport r;
        r.counts = {3, 2, 4};
        r.self_before = c.self_before;
        r.self_after = c.self_after;
        r.avail_before = c.avail_before;
        r.avail_after = c.avail_after;
        const QString line = mem_release_summary(r);
        EXPECT_EQ(line, QString::fromUtf8(c.expected));
        const double machine = (double(c.avail_after) - double(c.avail_before)) / double(kMiB);
        EXPECT_TRUE(line.startsWith(
            QString::asprintf("上次释放：处理 %d 个进程，跳过 %d 个；系统可用内存变化 %+.1f MB", 3, 2, machine)))
            << line.toStdString();
    }
}

// The machine's figure is read around the whole run; the program's own just
// around its own release, so that what other threads take meanwhile is not
// counted against it. Left alone, the program gave back nothing.
TEST(MemReleaseSummary, FiguresAreTakenAroundTheirReleases)
{
    FakeWorkingSet layer;
    layer.processes_ = {{7, QStringLiteral("editor"), false},
                        {4242, QStringLiteral("self"), false},
                        {9, QStringLiteral("viewer"), false}};
    layer.avail_ = {100, 200};
    layer.resident_ = {50, 20, 99};
    std::vector<std::pair<std::int64_t, std::size_t>> seen; // pid, figures not yet read
    layer.on_release_ = [&] { seen.emplace_back(layer.released_.size(), layer.resident_.size()); };
    const MemReleaseReport r = mem_release_measured(layer, {}, true);
    EXPECT_EQ(r.counts.trimmed, 3);
    EXPECT_EQ(std::make_pair(r.avail_before, r.avail_after), std::make_pair(std::uint64_t(100), std::uint64_t(200)));
    EXPECT_EQ(std::make_pair(r.self_before, r.self_after), std::make_pair(std::uint64_t(50), std::uint64_t(20)));
    // Nothing read before the first release; one figure just before the own.
    EXPECT_EQ(seen, (std::vector<std::pair<std::int64_t, std::size_t>>{{0, 3}, {1, 2}, {2, 1}}));

    layer.resident_ = {70, 10};
    const MemReleaseReport alone = mem_release_measured(layer, {}, false);
    EXPECT_EQ(alone.self_before, alone.self_after);
}

TEST(MemReleaseRun, TellsItsProgressAndStopsWhenAsked)
{
    FakeWorkingSet layer;
    layer.processes_ = {{1, QStringLiteral("a"), false},
                        {4242, QStringLiteral("self"), false},
                        {3, QStringLiteral("c"), false},
                        {4, QStringLiteral("d"), false}};
    std::vector<std::pair<int, int>> steps;
    MemReleaseHooks hooks;
    hooks.step = [&](int done, int total) { steps.emplace_back(done, total); };
    const MemReleaseCounts all = mem_release_run(layer, {}, false, hooks);
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(all.trimmed + all.skipped, 4);

    layer.released_.clear();
    hooks.stop = [&] { return layer.released_.size() >= 2; };
    const MemReleaseCounts cut = mem_release_run(layer, {}, true, hooks);
    EXPECT_EQ(layer.released_, (std::vector<std::int64_t>{1, 4242}));
    EXPECT_EQ(cut.trimmed, 2);
}

// The worker answers with its run number: a report, or the listing's failure.
TEST(MemReleaseWorker, AnswersWithItsRunNumber)
{
    auto layer = std::make_shared<FakeWorkingSet>();
    layer->processes_ = {{7, QStringLiteral("editor"), false}, {8, QStringLiteral("viewer"), false}};
    auto* worker = new MemReleaseWorker(17, layer, {QStringLiteral("viewer")}, true, QStringLiteral("test"));
    QSignalSpy progressed(worker, &MemReleaseWorker::progressed);
    QSignalSpy released(worker, &MemReleaseWorker::released);
    start_thread(worker);
    ASSERT_TRUE(worker->wait(10000)); // the spies heard it on the worker's thread
    ASSERT_EQ(released.size(), 1);
    EXPECT_EQ(released[0][0].toULongLong(), 17u);
    const auto report = released[0][1].value<MemReleaseReport>();
    EXPECT_EQ(std::make_pair(report.counts.trimmed, report.counts.skipped), std::make_pair(1, 1));
    ASSERT_EQ(progressed.size(), 2);
    EXPECT_EQ(progressed[1][1].toInt(), 2);
    delete worker;

    layer->list_throws_ = true;
    auto* failing = new MemReleaseWorker(18, layer, {}, true, QStringLiteral("test"));
    QSignalSpy failed(failing, &MemReleaseWorker::failed);
    start_thread(failing);
    ASSERT_TRUE(failing->wait(10000));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toULongLong(), 18u);
    EXPECT_EQ(failed[0][1].toString(), QStringLiteral("process list unreadable"));
    delete failing;
}

TEST(LinuxWorkingSet, ListsTheSystemsProcessesAndReleasesOnlyWhatItMay)
{
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const auto ps_pids = [] {
        QProcess ps;
        ps.start(QStringLiteral("ps"), {QStringLiteral("-e"), QStringLiteral("-o"), QStringLiteral("pid=")});
        QSet<std::int64_t> pids;
        if (!ps.waitForFinished())
            return pids;
        for (const QByteArray& line : ps.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                pids.insert(line.trimmed().toLongLong());
        return pids;
    };
    const QSet<std::int64_t> before = ps_pids();
    LinuxWorkingSet layer;
    const std::vector<WorkingSetProcess> list = layer.list_processes();
    const QSet<std::int64_t> after = ps_pids();
    ASSERT_FALSE(before.isEmpty());
    QSet<std::int64_t> listed;
    for (const WorkingSetProcess& p : list)
        listed.insert(p.pid);
    // Processes come and go on a busy machine; those that ps saw before and
    // after the listing lived through it and must be in it.
    for (std::int64_t pid : {std::int64_t(::getpid()), std::int64_t(child.processId())})
        EXPECT_TRUE(listed.contains(pid));
    const QSet<std::int64_t> lived_through = before & after;
    EXPECT_EQ(lived_through - listed, QSet<std::int64_t>());
    for (const WorkingSetProcess& p : list)
        if (p.pid == child.processId())
            EXPECT_EQ(p.name, QStringLiteral("sleep"));

    EXPECT_TRUE(layer.release(layer.self_pid()));
    EXPECT_EQ(layer.release(child.processId()), layer.can_release_others());
    EXPECT_FALSE(layer.release(0));
    EXPECT_GT(layer.avail_phys(), 0u);
    child.kill();
    child.waitForFinished();
}

// Resident pages of this process, from /proc/self/statm.
long resident_pages()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() : -1;
}

// The program's own release pages out its private mappings: the pages of a
// private file mapping it has read leave its resident set (no swap needed
// for those), and the release says it was done.
TEST(LinuxWorkingSet, OwnReleasePagesOutThePrivateMappings)
{
    constexpr std::size_t kBytes = 32u << 20;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.resize(qint64(kBytes)));
    void* mapping = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, int(file.handle()), 0);
    ASSERT_NE(mapping, MAP_FAILED);
    const long page = ::sysconf(_SC_PAGESIZE);
    volatile unsigned char sum = 0;
    for (std::size_t i = 0; i < kBytes; i += std::size_t(page))
        sum = static_cast<unsigned char>(sum + static_cast<const unsigned char*>(mapping)[i]);
    const long touched = long(kBytes / std::size_t(page));
    const long before = resident_pages();

    LinuxWorkingSet layer;
    const std::uint64_t figure_before = layer.self_resident();
    EXPECT_TRUE(layer.release(layer.self_pid()));
    const long after = resident_pages();
    EXPECT_LT(after, before - touched * 3 / 4) << "before " << before << ", after " << after;
    // The own figure the status line shows is this resident size, and it
    // fell by the pages that left.
    EXPECT_GE(figure_before, std::uint64_t(touched * page));
    EXPECT_LT(layer.self_resident(), figure_before - std::uint64_t(touched * page) * 3 / 4);
    ::munmap(mapping, kBytes);
}

QImage grab(ThemeCheckBox& box)
{
    return box.grab().toImage();
}

// Red-dominant pixels (antialiased text included) in a rectangle.
int reddish(const QImage& img, const QRect& r)
{
    int n = 0;
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QColor c = img.pixelColor(x, y);
            n += c.red() > 120 && c.green() < 120 && c.blue() < 120;
        }
    return n;
}

TEST(ThemeCheckBox, PaintsFrameTickAndTextInTheLabelColour)
{
    ThemeCheckBox box(QStringLiteral("XX"));
    QPalette pal = box.palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, QColor(200, 0, 0));
    pal.setColor(QPalette::Inactive, QPalette::WindowText, QColor(200, 0, 0));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 200));
    pal.setColor(QPalette::Window, Qt::white);
    box.setPalette(pal);
    box.setAutoFillBackground(true);
    box.resize(80, 21);
    EXPECT_EQ(box._indicator_rect(), QRect(1, 3, 15, 15));

    const QColor red(200, 0, 0);
    QImage img = grab(box);
    const int mid = 3 + 7;
    // Frame: left edge at x 2, right edge at x 14; nothing beyond it before the label.
    EXPECT_EQ(img.pixelColor(2, mid), red);
    EXPECT_EQ(img.pixelColor(14, mid), red);
    EXPECT_NE(img.pixelColor(0, mid), red);
    const QRect inside(4, 6, 9, 9);
    EXPECT_EQ(reddish(img, inside), 0); // unchecked: frame only
    EXPECT_EQ(reddish(img, QRect(16, 0, 6, 21)), 0);
    EXPECT_GT(reddish(img, QRect(22, 0, 58, 21)), 0); // the label from x 22

    box.setChecked(true);
    img = grab(box);
    EXPECT_GT(reddish(img, inside), 4); // the tick's two strokes

    box.setEnabled(false);
    img = grab(box);
    EXPECT_EQ(img.pixelColor(2, mid), QColor(0, 0, 200));

    ThemeCheckBox low(QStringLiteral("x"));
    low.resize(40, 10);
    EXPECT_EQ(low._indicator_rect().top(), 0);
}

} // namespace
} // namespace brindle
