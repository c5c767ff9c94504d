// The main window's cloud account parts against the local fake service: the
// backup and restore of each data set through the seam its window uses, the
// refusals of the check chain, the job table and busy cursor, the title-bar
// login button and the cloud entry.
#include "brindle_cloud/cloud_fixture.h"
#include "brindle_cloud/fake_cloud_service.h"

#include "Calendar/app/app_festival_host.h"
#include "Calendar/app/app_file_search_port.h"
#include "Calendar/app/app_style_host.h"
#include "Calendar/app/app_task_windows.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/brindle_cloud_port.h"
#include "Calendar/app/cloud_transfer_busy_box.h"
#include "Calendar/app/data_set_sync.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/floating_status_bar.h"
#include "Calendar/app/login_button_look.h"
#include "Calendar/core/color_contrast.h"
#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/task_manager.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/search_settings.h"
#include "brindle_cloud/account_ops.h"
#include "brindle_cloud/auto_update_watcher.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/cloud_token.h"
#include "brindle_cloud/ui/membership_center_dialog.h"
#include "brindle_cloud/update_settings.h"
#include "cloud_guard/cloud_rate_limiter.h"
#include "notepad/ui/notepad_cloud_port.h"
#include "notepad/ui/notepad_feature.h"
#include "uiset/cloud_sync_port.h"
#include "window_clicks.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

namespace brindle {
namespace {

using test::FakeCloudService;
using test::read_bytes;
using test::write_bytes;

class CloudSyncTest : public test::CloudFixture {
protected:
    FakeCloudService service_;
    std::unique_ptr<BrindleCalendarApp> window_;
    QStringList boxes_;                                        // "title|text"
    QStringList opened_;                                       // titles of other dialogs
    std::deque<QMessageBox::StandardButton> answers_;          // for boxes with Yes; the default when none is left
    QStringList defaults_;                                     // default button text of each question
    std::map<QString, std::function<void(QDialog&)>> scripts_; // other dialogs, by title
    QString choice_;                                           // the button clicked on a box with buttons of its own

    void SetUp() override
    {
        CloudFixture::SetUp();
        set_dialog_answer_hook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes_ << box->windowTitle() + QStringLiteral("|") + box->text();
                QAbstractButton* which = box->button(QMessageBox::Ok);
                for (QAbstractButton* b : box->buttons()) {
                    if (!which && b->text() == choice_)
                        which = b;
                }
                if (box->button(QMessageBox::Yes)) {
                    defaults_ << (box->defaultButton() ? box->defaultButton()->text() : QString());
                    which = answers_.empty() ? box->defaultButton() : box->button(answers_.front());
                    if (!answers_.empty())
                        answers_.pop_front();
                }
                which->click();
                return;
            }
            opened_ << dialog.windowTitle();
            if (const auto it = scripts_.find(dialog.windowTitle()); it != scripts_.end())
                it->second(dialog);
            dialog.reject();
        });
        window_ = make_window(true);
    }
    void TearDown() override
    {
        if (window_)
            window_->close();
        window_.reset();
        _wait_all_live_threads();
        set_dialog_answer_hook({});
        CloudFixture::TearDown();
    }

    static std::unique_ptr<BrindleCalendarApp> make_window(bool cloud)
    {
        AppFeatures features = make_app_features();
        if (cloud)
            features.cloud = make_brindle_cloud_port();
        return std::make_unique<BrindleCalendarApp>(std::move(features));
    }
    // A limiter on its own file whose uses the test can count.
    CloudRateLimiter& own_limiter(bool enabled = true)
    {
        auto limiter = std::make_unique<CloudRateLimiter>(data_file("guard.json"), nullptr, enabled);
        CloudRateLimiter& own = *limiter;
        window_->set_cloud_guard(std::move(limiter));
        return own;
    }
    void settle_until(const std::function<bool()>& done)
    {
        const QDeadlineTimer bound(20000);
        while (!done() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(done());
    }
    void wait_for_box(const QString& title)
    {
        settle_until([&] { return !boxes_.filter(QRegularExpression("^" + title + "\\|")).isEmpty(); });
    }
    // Alice, logged in, stores `tasks` as her copy of the task list.
    void upload_tasks_as_alice(const QByteArray& tasks)
    {
        cloud::register_member(QStringLiteral("alice"), QStringLiteral("password1"));
        own_limiter(false);
        write_bytes(tasks_file(), tasks);
        answers_ = {QMessageBox::Yes};
        sync(QStringLiteral("upload"), QStringLiteral("tasks"), {tasks_file()});
        wait_for_box(QStringLiteral("上传成功"));
    }
    void sync(const QString& mode, const QString& module, const QStringList& files, std::function<void()> reload = {})
    {
        window_->task_windows().sync()._cloud_sync(mode, module, files, std::move(reload));
    }
};

TEST_F(CloudSyncTest, EachRefusalShowsItsBoxAndCountsNothing)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString box_title;
    };
    const std::vector<Case> cases = {
        {"rate limit",
         [&] {
             for (int i = 0; i < 20; ++i)
                 window_->state().cloud_guard->commit();
         },
         QStringLiteral("操作过于频繁")},
        {"dependencies", [] { cloud::set_component_presence(true, false, true); }, QStringLiteral("依赖缺失")},
        {"logged out, No", [] {}, QStringLiteral("未登录云端账号")},
        {"token lost",
         [] {
             cloud::_save_login_info(QStringLiteral("alice"), QStringLiteral("alice"));
             cloud::forget_token_state();
         },
         QStringLiteral("需要重新登录")},
        {"declined", [] { cloud::register_member(QStringLiteral("alice"), QStringLiteral("password1")); },
         QStringLiteral("上传确认")},
    };
    for (const Case& c : cases) {
        window_.reset();
        cloud::restore_component_presence();
        cloud::forget_token_state();
        cloud::_clear_login_info();
        cloud::set_account(QString());
        window_ = make_window(true);
        CloudRateLimiter& limiter = own_limiter();
        limiter.reset();
        c.prepare();
        const size_t hits = limiter.hits().size();
        boxes_.clear();
        answers_.clear();
        sync(QStringLiteral("upload"), QStringLiteral("tasks"), {tasks_file()});
        ASSERT_EQ(boxes_.size(), 1) << c.what;
        EXPECT_TRUE(boxes_[0].startsWith(c.box_title + QStringLiteral("|"))) << c.what << boxes_[0].toStdString();
        EXPECT_EQ(limiter.hits().size(), hits) << c.what;
        EXPECT_EQ(window_->state().cloud_sync_seq, 0) << c.what;
        EXPECT_TRUE(window_->state().cloud_sync_jobs->empty()) << c.what;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.what;
    }
    cloud::restore_component_presence();
    // The token question defaults to Yes, the login warning to No.
    EXPECT_EQ(defaults_, (QStringList{QStringLiteral("取消"), QStringLiteral("确定"), QStringLiteral("取消")}));

    window_ = make_window(false);
    boxes_.clear();
    sync(QStringLiteral("download"), QStringLiteral("tasks"), {tasks_file()});
    EXPECT_EQ(boxes_, QStringList{QStringLiteral("提示|云端模块未加载（brindle_cloud 缺失）。")});
}

TEST_F(CloudSyncTest, EachDataSetRoundTripsThroughItsWindowsSeam)
{
    cloud::register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    own_limiter(false);
    using Start = std::function<void(const QString& mode, const QStringList& files)>;
    struct Seam {
        QString module;
        QString name;
        QStringList files;
        Start start;
    };
    int task_reloads = 0;
    const std::vector<Seam> seams = {
        {QStringLiteral("tasks"),
         QStringLiteral("任务"),
         {tasks_file()},
         [&](const QString& mode, const QStringList& files) {
             window_->task_windows().sync()._cloud_sync(mode, QStringLiteral("tasks"), files, [&] {
                 window_->state().task_manager->reload();
                 ++task_reloads;
             });
         }},
        {QStringLiteral("reminders"),
         QStringLiteral("提醒"),
         {reminders_file()},
         [&](const QString& mode, const QStringList& files) {
             window_->task_windows().sync()._cloud_sync(mode, QStringLiteral("reminders"), files);
         }},
        {QStringLiteral("festivals"),
         QStringLiteral("节日"),
         {custom_festivals_file()},
         [&](const QString& mode, const QStringList& files) {
             window_->festival_host().cloud_sync(mode, QStringLiteral("festivals"), files, {}, {});
         }},
        {QStringLiteral("notepad"),
         QStringLiteral("记事本"),
         {notepad_file()},
         [&](const QString& mode, const QStringList& files) {
             window_->state().notepad->cloud().cloud_sync(mode, QStringLiteral("notepad"), files, {}, {}, nullptr);
         }},
        {QStringLiteral("settings"),
         QStringLiteral("设置"),
         {config_file(), window_config_file(), file_search_settings_file(), file_manage_settings_file()},
         [&](const QString& mode, const QStringList& files) {
             window_->style_host()->cloud_sync()._cloud_sync(mode, QStringLiteral("settings"), files, {});
         }},
    };
    for (const Seam& seam : seams) {
        std::vector<QByteArray> saved;
        for (const QString& file : seam.files) {
            const QByteArray content = seam.module == u"tasks"
                ? QByteArray(R"([{"id": 1, "name": "买菜", "date": "2025-03-10", "task_type": "once"}])")
                : ("{\"file\": \"" + QFile::encodeName(file) + "\"}");
            write_bytes(file, content);
            saved.push_back(content);
        }
        boxes_.clear();
        answers_ = {QMessageBox::Yes};
        seam.start(QStringLiteral("upload"), seam.files);
        wait_for_box(QStringLiteral("上传成功"));
        EXPECT_TRUE(boxes_[0].contains(QStringLiteral("即将把本地「%1」数据").arg(seam.name)))
            << boxes_[0].toStdString();
        for (const QString& file : seam.files)
            write_bytes(file, "changed");
        boxes_.clear();
        answers_ = {QMessageBox::Yes};
        seam.start(QStringLiteral("download"), seam.files);
        wait_for_box(QStringLiteral("下载成功"));
        EXPECT_EQ(boxes_.last(),
                  QStringLiteral("下载成功|账号：alice（已登录）\n已从云端取回密文并解密，「覆盖式」写回本地数据。"));
        for (size_t i = 0; i < saved.size(); ++i)
            EXPECT_EQ(read_bytes(seam.files[int(i)]), saved[i]) << seam.files[int(i)].toStdString();
    }
    EXPECT_EQ(task_reloads, 1);
    ASSERT_EQ(window_->state().task_manager->tasks().size(), 1u);
}

TEST_F(CloudSyncTest, ARestoredSettingsDataSetReachesTheFileSearchPage)
{
    cloud::register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    own_limiter(false);
    QTemporaryDir tree;
    const QString root = QDir(tree.path()).absolutePath();
    const QStringList files = {config_file(), window_config_file(), file_search_settings_file(),
                               file_manage_settings_file()};
    const auto start = [&](const QString& mode) {
        answers_ = {QMessageBox::Yes};
        window_->style_host()->cloud_sync()._cloud_sync(mode, QStringLiteral("settings"), files, {});
    };
    SearchSettings backed_up;
    backed_up.root_dirs = {root};
    backed_up.excluded_dirs = {root + QStringLiteral("/skip")};
    backed_up.type_filter = 2;
    _save_search_settings(file_search_settings_file(), backed_up);
    start(QStringLiteral("upload"));
    wait_for_box(QStringLiteral("上传成功"));

    // The page is built on other settings, and shows while the copy comes back.
    SearchSettings before;
    before.root_dirs = {root};
    _save_search_settings(file_search_settings_file(), before);
    window_->show();
    window_->widgets().tools_toggle_btn->click();
    test::click_tool_tab(*window_, 1);
    auto* port = dynamic_cast<AppFileSearchPort*>(window_->features().file_search.get());
    ASSERT_NE(port, nullptr);
    FileSearchFeature& page = port->feature();
    ASSERT_EQ(page.snapshot().settings.type_filter, 0);
    QLabel* status = page.widgets().search_status_label;
    start(QStringLiteral("download"));
    EXPECT_EQ(status->text(), QStringLiteral("正在下载云端数据…"));
    wait_for_box(QStringLiteral("下载成功"));
    EXPECT_NE(status->text(), QStringLiteral("正在下载云端数据…"));
    EXPECT_EQ(page.snapshot().settings.excluded_dirs, backed_up.excluded_dirs);
    EXPECT_EQ(page.snapshot().query_kind_index, 2);
    EXPECT_EQ(page.widgets().search_type_combo->currentIndex(), 2);
    // Re-reading wrote nothing; the next type change keeps the restored lists.
    EXPECT_EQ(_load_search_settings(file_search_settings_file()).type_filter, 2);
    page.widgets().search_type_combo->setCurrentIndex(4);
    const SearchSettings after = _load_search_settings(file_search_settings_file());
    EXPECT_EQ(after.type_filter, 4);
    EXPECT_EQ(after.excluded_dirs, backed_up.excluded_dirs);

    // A transfer's line gives way to the page's own once it ends.
    const QString own_line = status->text();
    boxes_.clear();
    start(QStringLiteral("upload"));
    EXPECT_EQ(status->text(), QStringLiteral("正在上传云端数据…"));
    wait_for_box(QStringLiteral("上传成功"));
    EXPECT_EQ(status->text(), own_line);
}

TEST_F(CloudSyncTest, JobsShareOneBusyCursorAndADataSetRunsOnce)
{
    cloud::register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    CloudRateLimiter& limiter = own_limiter();
    limiter.reset();
    write_bytes(tasks_file(), "[]");
    answers_ = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    sync(QStringLiteral("upload"), QStringLiteral("tasks"), {tasks_file()});
    sync(QStringLiteral("download"), QStringLiteral("tasks"), {tasks_file()});
    sync(QStringLiteral("upload"), QStringLiteral("reminders"), {reminders_file()});
    EXPECT_EQ(boxes_[1], QStringLiteral("提示|「任务」正在同步，请稍候再试。"));
    std::vector<QString> keys;
    for (const auto& [key, job] : *window_->state().cloud_sync_jobs)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("cs1"), QStringLiteral("cs2")}));
    EXPECT_EQ(limiter.hits().size(), 2u);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    settle_until([&] { return boxes_.filter(QStringLiteral("上传成功|")).size() == 2; });
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // pushed once, popped once
    EXPECT_FALSE(window_->state().cloud_sync_busy);
    EXPECT_TRUE(
        boxes_.contains(QStringLiteral("上传成功|账号：alice（已登录）\n已将 2 字节数据加密后「覆盖式」上传到云端。")));
    // A completion for a key that is gone changes nothing.
    emit window_->cloudSyncFinished(QStringLiteral("cs1"), false, QStringLiteral("late"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(boxes_.last().contains(QStringLiteral("late")));
}

TEST_F(CloudSyncTest, ATransferFailureShowsTheServicesText)
{
    cloud::register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    own_limiter(false);
    service_.fail_action("sync_put", "backend_unavailable", 503);
    answers_ = {QMessageBox::Yes};
    sync(QStringLiteral("upload"), QStringLiteral("tasks"), {tasks_file()});
    wait_for_box(QStringLiteral("云端同步失败"));
    EXPECT_TRUE(boxes_.last().startsWith(QStringLiteral("云端同步失败|上传到云端失败：")))
        << boxes_.last().toStdString();
    answers_ = {QMessageBox::Yes};
    sync(QStringLiteral("download"), QStringLiteral("reminders"), {reminders_file()});
    settle_until([&] { return boxes_.filter(QStringLiteral("云端同步失败|")).size() == 2; });
    EXPECT_TRUE(boxes_.last().contains(QStringLiteral("云端没有该模块的数据，请先上传。")))
        << boxes_.last().toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CloudSyncTest, AStoredCopyOpensWithIndependentTools)
{
    upload_tasks_as_alice(R"([{"name": "买菜"}])");
    const QByteArray payload = QByteArray::fromStdString(service_.stored_payload("alice", "tasks"));
    // The account key from the name and the password alone, then Fernet, then zstd.
    const QByteArray bundle = test::run_python(
        QStringLiteral("import sys, base64, hashlib, subprocess\nfrom cryptography.fernet import Fernet\n"
                       "key = base64.urlsafe_b64encode(hashlib.pbkdf2_hmac('sha256', b'password1',"
                       " b'BrindleCal-account-key::alice', 60000, 32))\n"
                       "frame = Fernet(key).decrypt(base64.b64decode(sys.argv[1], validate=True))\n"
                       "sys.stdout.buffer.write(subprocess.run(['zstd', '-d', '-c'], input=frame,"
                       " capture_output=True, check=True).stdout)"),
        {QString::fromLatin1(payload)});
    EXPECT_EQ(bundle,
              QByteArray("{\"v\": 1, \"files\": {\"tasks.json\": \"") + QByteArray(R"([{"name": "买菜"}])").toBase64()
                  + "\"}}");
}

TEST_F(CloudSyncTest, AWindowClosedDuringATransferGetsNoCompletion)
{
    cloud::register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    own_limiter(false);
    answers_ = {QMessageBox::Yes};
    sync(QStringLiteral("upload"), QStringLiteral("tasks"), {tasks_file()});
    window_.reset();
    _wait_all_live_threads();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.size(), 1);           // the confirmation only
    QApplication::restoreOverrideCursor(); // the window that pushed it is gone
}

// A restore whose reply never comes: "取消" in its busy box ends it, the
// button that started it comes back, and no local file is touched.
TEST_F(CloudSyncTest, ACancelledRestoreWritesNothing)
{
    upload_tasks_as_alice(R"([{"name": "云端"}])");
    write_bytes(tasks_file(), R"([{"name": "本地"}])");

    service_.delay_replies("sync_get", 600000);
    QWidget manager;
    auto* starter = new QPushButton(QStringLiteral("数据下载"), &manager);
    manager.show();
    QApplication::setActiveWindow(&manager);
    starter->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), starter);
    const auto gets = [&] {
        const auto actions = service_.actions();
        return std::count(actions.begin(), actions.end(), "sync_get");
    };
    boxes_.clear();
    answers_ = {QMessageBox::Yes};
    sync(QStringLiteral("download"), QStringLiteral("tasks"), {tasks_file()});
    settle_until([&] { return gets() == 1; });

    const QList<CloudTransferBusyBox*> busy = manager.findChildren<CloudTransferBusyBox*>();
    ASSERT_EQ(busy.size(), 1);
    const QPointer<CloudTransferBusyBox> box = busy.first();
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains(QStringLiteral("「任务」"))) << box->text().toStdString();
    EXPECT_FALSE(starter->isEnabled());
    box->cancel_button()->click();
    EXPECT_FALSE(box->cancel_button()->isEnabled());
    wait_for_box(QStringLiteral("提示"));
    ASSERT_EQ(boxes_.size(), 2); // the question, then the outcome and no failure box
    EXPECT_TRUE(boxes_[0].startsWith(QStringLiteral("下载确认|")));
    EXPECT_EQ(boxes_[1], QStringLiteral("提示|已取消下载，本地数据未改动。"));
    EXPECT_EQ(read_bytes(tasks_file()), QByteArray(R"([{"name": "本地"}])"));
    EXPECT_TRUE(starter->isEnabled());
    settle_until([&] { return box.isNull(); });
    EXPECT_TRUE(window_->state().cloud_sync_jobs->empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(gets(), 1); // stopped, not timed out and tried again
}

// A backup the service stores but answers too late: "取消" says that it may
// already have taken effect, as the stored copy shows it has.
TEST_F(CloudSyncTest, ACancelledBackupSaysItMayHaveTakenEffect)
{
    cloud::register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    own_limiter(false);
    write_bytes(tasks_file(), R"([{"name": "本地"}])");
    service_.delay_replies("sync_put", 600000);
    boxes_.clear();
    answers_ = {QMessageBox::Yes};
    sync(QStringLiteral("upload"), QStringLiteral("tasks"), {tasks_file()});
    settle_until([&] { return !service_.stored_payload("alice", "tasks").empty(); });
    const QList<CloudTransferBusyBox*> busy = window_->findChildren<CloudTransferBusyBox*>();
    ASSERT_EQ(busy.size(), 1);
    busy.first()->cancel_button()->click();
    wait_for_box(QStringLiteral("提示"));
    ASSERT_EQ(boxes_.size(), 2);
    EXPECT_EQ(boxes_[1], QStringLiteral("提示|已取消等待，上传可能已生效。"));
    service_.delay_replies("sync_put", 0);
    _wait_all_live_threads();
}

TEST_F(CloudSyncTest, LoginButtonLooks)
{
    struct SizeCase {
        Json setting;
        int edge;
    };
    for (const SizeCase& c : std::vector<SizeCase>{{30, 30}, {100, 48}, {8, 16}, {"wide", 30}}) {
        window_->config().set("icon_button_size", c.setting);
        window_->features().styles->apply_styles();
        EXPECT_EQ(window_->widgets().login_btn->size(), QSize(c.edge, c.edge)) << c.setting.dump();
        EXPECT_EQ(window_->widgets().login_btn->iconSize(), QSize(c.edge, c.edge));
    }
    const LoginButtonLook white =
        login_button_look(false, QString(), QColor(QStringLiteral("#ffffff")), Json(200), QColor("#1e1e1e"));
    EXPECT_EQ(white.sheet,
              QStringLiteral("QPushButton { color: rgba(255, 255, 255, 200); background-color: transparent; "
                             "border: none; border-radius: 5px; }QPushButton:hover { background-color: "
                             "rgba(255, 255, 255, 80); border-color: rgba(255, 255, 255, 200); }"));
    EXPECT_EQ(white.tooltip, QStringLiteral("未登录云端账号\n点击登录"));
    EXPECT_EQ(white.fill, QColor(QStringLiteral("#9e9e9e")));
    // The dot's ring keeps its own grey where it reads on the bar (3.6:1 on
    // the dark skin's), else the nearest shade that does (2.99:1 on the
    // default grey bar).
    EXPECT_EQ(white.border, QColor(QStringLiteral("#757575")));
    const LoginButtonLook on_grey =
        login_button_look(false, QString(), QColor(Qt::black), Json(255), QColor(QStringLiteral("#d0d0d0")));
    EXPECT_GE(_contrast_ratio(on_grey.border, QColor(QStringLiteral("#d0d0d0"))), 3.0);
    EXPECT_LT(_color_luminance(on_grey.border), _color_luminance(QColor(QStringLiteral("#757575"))));
    EXPECT_GT(_color_luminance(on_grey.border), _color_luminance(QColor(QStringLiteral("#6a6a6a"))));
    EXPECT_TRUE(login_button_look(true, QStringLiteral("小明"), QColor(), Json(), QColor(Qt::white))
                    .sheet.startsWith(QStringLiteral("QPushButton { color: rgba(0, 0, 0, 255); ")));

    EXPECT_EQ(window_->widgets().login_btn->toolTip(), QStringLiteral("未登录云端账号\n点击登录"));
    cloud::_save_login_info(QStringLiteral("alice"), QStringLiteral("小明"));
    window_->features().styles->apply_styles();
    EXPECT_EQ(window_->widgets().login_btn->toolTip(), QStringLiteral("云端账号：小明（已登录）\n点击登出"));
    EXPECT_TRUE(window_->state().cloud_logged_in);
    cloud::_save_login_info(QStringLiteral("alice"), QString());
    window_->features().styles->apply_styles();
    EXPECT_EQ(window_->widgets().login_btn->toolTip(), QStringLiteral("云端账号：alice（已登录）\n点击登出"));

    // Logged in: the click asks, No by default, and keeps the login.
    window_->widgets().login_btn->click();
    EXPECT_EQ(boxes_.last(),
              QStringLiteral("登出确认|确定要登出云端账号（alice（已登录））吗？\n登出后需重新登录才能取回云端数据。"));
    EXPECT_EQ(defaults_.last(), QStringLiteral("取消"));
    EXPECT_TRUE(cloud::is_logged_in());
    answers_ = {QMessageBox::Yes};
    window_->widgets().login_btn->click();
    EXPECT_FALSE(cloud::is_logged_in());
    EXPECT_FALSE(window_->state().cloud_logged_in);
    EXPECT_EQ(window_->widgets().login_btn->toolTip(), QStringLiteral("未登录云端账号\n点击登录"));
    // Logged out: the click opens the account centre.
    window_->widgets().login_btn->click();
    EXPECT_EQ(opened_, QStringList{QStringLiteral("会员中心")});
}

TEST_F(CloudSyncTest, TheNotepadOpensAfterALoginThroughTheDot)
{
    cloud::register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    cloud::logout();
    window_->features().styles->apply_styles();
    scripts_[QStringLiteral("会员中心")] = [&](QDialog& dialog) {
        auto& centre = static_cast<cloud::MembershipCenterDialog&>(dialog);
        settle_until([&] { return !centre.busy(); });
        centre.widgets().li_user->setText(QStringLiteral("alice"));
        centre.widgets().li_pwd->setText(QStringLiteral("password1"));
        centre.widgets().login_btn->click();
        settle_until([&] { return !centre.busy(); });
    };
    window_->widgets().login_btn->click();
    EXPECT_TRUE(cloud::is_logged_in());
    EXPECT_EQ(window_->widgets().login_btn->toolTip(), QStringLiteral("云端账号：alice (display)（已登录）\n点击登出"));
    window_->widgets().notepad_btn->click();
    const auto notepad_shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->windowTitle() == u"记事本管理" && w->isVisible())
                return true;
        }
        return false;
    };
    settle_until(notepad_shown);
    EXPECT_TRUE(boxes_.filter(QStringLiteral("需要登录|")).isEmpty());
}

// The update's float never lies over the holiday refresh's failure line in
// the status strip: it floats just above it while the line shows.
TEST_F(CloudSyncTest, TheUpdateFloatLeavesTheHolidayLineInSight)
{
    window_->resize(1200, 800);
    window_->show();
    QLabel* note = window_->widgets().holiday_note_label;
    note->setText(QStringLiteral("节假日更新失败：未能连接任何节假日数据源"));
    note->show();
    QCoreApplication::processEvents();
    cloud::set_auto_update_enabled(false);
    window_->widgets().update_action->trigger();
    auto* bar = window_->findChild<FloatingStatusBar*>();
    ASSERT_TRUE(bar);
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("自动更新未启用"));
    const QRect line(note->mapTo(window_.get(), QPoint(0, 0)), note->size());
    EXPECT_FALSE(bar->geometry().intersects(line));
    EXPECT_LE(bar->geometry().bottom(), line.top());
}

TEST_F(CloudSyncTest, ADownloadedInstallerIsOfferedOnceAndInstallsOnRequest)
{
    const QString marker = data_file("installer-ran");
    QDir().mkpath(cloud::auto_update_dir());
    const QString installer = QDir(cloud::auto_update_dir()).filePath(QStringLiteral("installer-v9.9.9.exe"));
    write_bytes(installer, "#!/bin/sh\necho ran > '" + QFile::encodeName(marker) + "'\n");
    QFile::setPermissions(installer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    cloud::set_auto_update_enabled(false);
    window_->widgets().update_action->trigger();
    window_->widgets().update_action->trigger();
    EXPECT_EQ(window_->findChildren<cloud::AutoUpdateWatcher*>().size(), 1);
    auto* bar = window_->findChild<FloatingStatusBar*>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("自动更新未启用"));
    EXPECT_FALSE(window_->defer_queue().pending_keys().contains(QStringLiteral("auto_update_prompt")));

    // "稍后" records the version; the next start does not ask again.
    cloud::set_auto_update_enabled(true);
    choice_ = QStringLiteral("稍后");
    window_->widgets().update_action->trigger();
    EXPECT_TRUE(window_->defer_queue().pending_keys().contains(QStringLiteral("auto_update_prompt")));
    settle_until([&] { return !boxes_.isEmpty(); });
    EXPECT_EQ(boxes_, QStringList{QStringLiteral("发现新版本|新版本 v9.9.9 已下载完成。")});
    EXPECT_EQ(cloud::get_prompted_version(), QStringLiteral("9.9.9"));
    window_->close();
    window_ = make_window(true);
    window_->widgets().update_action->trigger();
    EXPECT_FALSE(window_->defer_queue().pending_keys().contains(QStringLiteral("auto_update_prompt")));

    // "立即安装" starts the installer and closes the window.
    cloud::set_prompted_version(QString());
    window_->close();
    window_ = make_window(true);
    window_->show();
    choice_ = QStringLiteral("立即安装");
    window_->widgets().update_action->trigger();
    settle_until([&] { return boxes_.size() == 2; });
    settle_until([&] { return QFile::exists(marker); });
    EXPECT_TRUE(window_->state().closing);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(cloud::get_prompted_version(), QStringLiteral("9.9.9"));
}

TEST_F(CloudSyncTest, CloudEntryKinds)
{
    window_->widgets().member_action->trigger();
    window_->widgets().msg_action->trigger();
    window_->widgets().tutorial_action->trigger();
    window_->widgets().update_action->trigger();
    EXPECT_EQ(window_->findChildren<cloud::AutoUpdateWatcher*>().size(), 1); // started before the dialog
    window_->widgets().cloud_storage_action->trigger();
    settle_until([&] { return !boxes_.isEmpty(); });
    EXPECT_EQ(opened_,
              (QStringList{QStringLiteral("会员中心"), QStringLiteral("留言交流"), QStringLiteral("使用教程"),
                           QStringLiteral("检查更新")}));
    EXPECT_EQ(boxes_, QStringList{QStringLiteral("提示|请先登录后再管理云空间。")});
    boxes_.clear();

    auto bare = make_window(false);
    bare->widgets().device_action->trigger();
    EXPECT_EQ(boxes_, QStringList{QStringLiteral("提示|云端模块未加载（brindle_cloud 缺失或导入失败）。")});
    bare->widgets().login_btn->click();
    EXPECT_EQ(boxes_.size(), 2);
    EXPECT_EQ(bare->widgets().login_btn->toolTip(), QStringLiteral("未登录云端账号\n点击登录"));
    bare->close();
}

} // namespace
} // namespace brindle
