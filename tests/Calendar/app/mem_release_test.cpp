// The memory-release page on the fake working-set layer, the release run's
// rules, the Linux layer against the real system (only the test's own child
// is ever released), and the theme check box's pixels.
#include "Calendar/app/mem_release_run.h"
#include "Calendar/app/theme_check_box.h"
#include "platform/linux_working_set.h"
#include "tools_view_fixture.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QTimer>
#include <gtest/gtest.h>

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
        t.w_->_on_tools_tab_selected(4);  // the page reads the settings when it is built
        EXPECT_EQ(t.w_->widgets().mem_release_interval->value(), 10);
        EXPECT_TRUE(stored_config(t).contains(R"("mem_release_interval": 10)"));
    }
    {
        ToolsWindow t(R"({"mem_release_interval": 500, "mem_release_timed": true})");
        t.w_->_on_tools_tab_selected(4);
        EXPECT_EQ(t.w_->widgets().mem_release_interval->value(), 180);
        EXPECT_TRUE(stored_config(t).contains(R"("mem_release_interval": 180)"));
        EXPECT_EQ(t.w_->widgets().mem_timer->interval(), 180 * 60 * 1000);
    }
}

TEST(MemReleasePage, StatusFollowsTheService)
{
    ToolsWindow t(R"({"mem_release_autostart": true})");
    BrindleCalendarApp& w = *t.w_;
    EXPECT_TRUE(w._mem_release_service_running());
    w._on_tools_tab_selected(4);
    EXPECT_EQ(w.widgets().mem_release_status->text(), QStringLiteral("自动释放服务：运行中（每 10 分钟，但定时释放未启用）"));
    w.widgets().mem_release_timed_chk->setChecked(true);
    EXPECT_EQ(w.widgets().mem_release_status->text(), QStringLiteral("自动释放服务：运行中（每 10 分钟自动释放）"));
    // Clearing the timed box stops the service although auto-start stays.
    w.widgets().mem_release_timed_chk->setChecked(false);
    EXPECT_FALSE(w._mem_release_service_running());
    EXPECT_EQ(w.widgets().mem_release_status->text(), QStringLiteral("自动释放服务：未启动"));
    w.widgets().mem_release_timed_chk->setChecked(true);
    w.widgets().mem_release_autostart_chk->setChecked(false);
    EXPECT_TRUE(w._mem_release_service_running());
    w.widgets().mem_release_interval->setValue(3);
    EXPECT_EQ(w.widgets().mem_timer->interval(), 3 * 60 * 1000);
    EXPECT_TRUE(stored_config(t).contains(R"("mem_release_timed": true)"));
}

TEST(MemReleasePage, ReleaseNowReportsTheChangeOfAvailableMemory)
{
    ToolsWindow t;
    BrindleCalendarApp& w = *t.w_;
    w._on_tools_tab_selected(4);
    t.layer_->processes_ = {{4242, QStringLiteral("BrindleCalendar"), false},
                          {7, QStringLiteral("Notepad.EXE"), false},
                          {8, QStringLiteral("csrss.exe"), false},
                          {9, QStringLiteral("editor"), false},
                          {1, QStringLiteral("systemd"), true}};
    t.layer_->avail_ = {1000u * 1048576u, 1000u * 1048576u};
    w.widgets().mem_release_now_btn->click();
    EXPECT_EQ(w.widgets().mem_release_status->text(), QStringLiteral("上次释放：处理 3 个进程，跳过 2 个；系统可用内存变化 +0.0 MB"));
    t.layer_->avail_ = {1000u * 1048576u, 1000u * 1048576u - 3670016u};
    w.widgets().mem_release_excludes->setPlainText(QStringLiteral("notepad"));
    w.widgets().mem_release_now_btn->click();
    EXPECT_EQ(w.widgets().mem_release_status->text(), QStringLiteral("上次释放：处理 2 个进程，跳过 3 个；系统可用内存变化 -3.5 MB"));
    EXPECT_TRUE(stored_config(t).contains(R"("mem_release_excludes": "notepad")"));

    t.layer_->list_throws_ = true;
    w.widgets().mem_release_now_btn->click();
    EXPECT_TRUE(w.widgets().mem_release_status->text().startsWith(QStringLiteral("释放失败：")));
    w._mem_release_on_show();
    EXPECT_EQ(w.widgets().mem_release_status->text(), QStringLiteral("自动释放服务：未启动"));
}

TEST(MemReleasePage, ServiceTickLeavesTheProgramOut)
{
    ToolsWindow t;
    t.layer_->processes_ = {{4242, QStringLiteral("BrindleCalendar"), false}, {7, QStringLiteral("editor"), false}};
    t.w_->_mem_release_on_timer();
    EXPECT_EQ(t.layer_->released_, (std::vector<std::int64_t>{7}));
    t.w_->_mem_release_self();
    EXPECT_EQ(t.layer_->released_.back(), 4242);
}

TEST(MemReleaseRun, CountsByRule)
{
    FakeWorkingSet layer;
    layer.processes_ = {{4242, QStringLiteral("self"), false},   {2, QStringLiteral("DWM.EXE"), false},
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
    EXPECT_EQ(names, (QSet<QString>{QStringLiteral("notepad"), QStringLiteral("chrome"), QStringLiteral("explorer"),
                                    QStringLiteral("a.exe"), QStringLiteral("foo.dll"), QStringLiteral("a，b")}));
    EXPECT_TRUE(_mem_parse_excludes(QString()).isEmpty());
    EXPECT_EQ(_mem_critical().size(), 15);
}

TEST(LinuxWorkingSet, ListsTheSystemsProcessesAndReleasesOnlyWhatItMay)
{
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    LinuxWorkingSet layer;
    const std::vector<WorkingSetProcess> list = layer.list_processes();

    QProcess ps;
    ps.start(QStringLiteral("ps"), {QStringLiteral("-e"), QStringLiteral("-o"), QStringLiteral("pid=")});
    ASSERT_TRUE(ps.waitForFinished());
    QSet<std::int64_t> ps_pids;
    for (const QByteArray& line : ps.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            ps_pids.insert(line.trimmed().toLongLong());
    QSet<std::int64_t> listed;
    for (const WorkingSetProcess& p : list)
        listed.insert(p.pid);
    // Processes may come and go between the two listings; the long-lived ones agree.
    for (std::int64_t pid : {std::int64_t(::getpid()), std::int64_t(child.processId())}) {
        EXPECT_TRUE(listed.contains(pid));
        EXPECT_TRUE(ps_pids.contains(pid));
    }
    const QSet<std::int64_t> common = listed & ps_pids;
    EXPECT_GE(common.size(), std::min(listed.size(), ps_pids.size()) - 3);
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
        sum += static_cast<const unsigned char*>(mapping)[i];
    const long touched = long(kBytes / std::size_t(page));
    const long before = resident_pages();

    LinuxWorkingSet layer;
    EXPECT_TRUE(layer.release(layer.self_pid()));
    const long after = resident_pages();
    EXPECT_LT(after, before - touched * 3 / 4) << "before " << before << ", after " << after;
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
    EXPECT_EQ(reddish(img, inside), 0);  // unchecked: frame only
    EXPECT_EQ(reddish(img, QRect(16, 0, 6, 21)), 0);
    EXPECT_GT(reddish(img, QRect(22, 0, 58, 21)), 0);  // the label from x 22

    box.setChecked(true);
    img = grab(box);
    EXPECT_GT(reddish(img, inside), 4);  // the tick's two strokes

    box.setEnabled(false);
    img = grab(box);
    EXPECT_EQ(img.pixelColor(2, mid), QColor(0, 0, 200));

    ThemeCheckBox low(QStringLiteral("x"));
    low.resize(40, 10);
    EXPECT_EQ(low._indicator_rect().top(), 0);
}

} // namespace
} // namespace brindle
