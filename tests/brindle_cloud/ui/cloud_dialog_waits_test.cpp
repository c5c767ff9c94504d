// The devices and cloud storage dialogs against a service that takes the
// request and never answers, and against one that refuses the connection:
// each dialog is up with its busy line while the call waits, "取消", closing
// and the exit's interruption each end the wait without a second request,
// and a failed call says it failed and why.
#include "brindle_cloud/cloud_fixture.h"
#include "brindle_cloud/fake_cloud_service.h"

#include "Calendar/core/widgets/dialog_exec.h"
#include "brindle_cloud/account_ops.h"
#include "brindle_cloud/cloud_transfer.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/cloud_storage_dialog.h"
#include "brindle_cloud/ui/devices_dialog.h"
#include "brindle_cloud/ui/membership_center_dialog.h"
#include "cloud_api/cloud_api.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace brindle;
using namespace brindle::cloud;
using brindle::test::FakeCloudService;
using brindle::test::wait_for_cloud_workers;
using brindle::test::write_bytes;

namespace {

constexpr int kNever = 600000;

// An address on this machine where nothing listens.
std::string refused_url()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/qx/cloud.php";
}

class CloudDialogWaits : public brindle::test::CloudFixture {
protected:
    FakeCloudService service_;
    QStringList boxes_;
    QWidget host_;

    void SetUp() override
    {
        CloudFixture::SetUp();
        set_dialog_answer_hook([this](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            ASSERT_TRUE(box) << dialog.windowTitle().toStdString();
            boxes_ << box->windowTitle() + QStringLiteral("|") + box->text();
            box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
        });
        register_member(QStringLiteral("alice"), QStringLiteral("password1"));
        cloud_api::call("device_reg",
                        Json{{"device_key", "0123456789abcdef0123456789abcdef"}, {"device_name", "laptop"}});
        write_bytes(data_file("tasks.json"), "[1]");
        cloud_upload(QStringLiteral("tasks"), {data_file("tasks.json")});
    }
    void TearDown() override
    {
        set_dialog_answer_hook({});
        CloudFixture::TearDown();
    }

    static void settle_until(const std::function<bool()>& done)
    {
        const QDeadlineTimer bound(15000);
        while (!done() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(done());
    }
    int asked(const std::string& action) const
    {
        const auto actions = service_.actions();
        return int(std::count(actions.begin(), actions.end(), action));
    }
    // Waits until the service holds the request: the dialog is then waiting.
    void until_held(const std::string& action, int before)
    {
        settle_until([&] { return asked(action) == before + 1; });
    }
    void select_row(QListWidget* list, const QString& part)
    {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text().contains(part))
                list->setCurrentRow(i);
        }
    }
};

// One dialog, seen through what the checks need.
struct DialogUnderTest {
    QLabel* info;
    QPushButton* cancel_btn;
    QPushButton* action_btn; // idle again when enabled
};

DialogUnderTest devices_view(const DevicesDialog& d)
{
    return {d.widgets().info, d.widgets().cancel_btn, d.widgets().unbind_btn};
}

DialogUnderTest storage_view(const CloudStorageDialog& d)
{
    return {d.widgets().info, d.widgets().cancel_btn, d.widgets().refresh_btn};
}

// Each wait the user starts, held by the service: the dialog shows the busy
// line and "取消", and "取消" ends it as cancelled with the one request sent.
// A change the service held has been carried out all the same: the dialog
// says that it may have taken effect and shows the list read again.
TEST_F(CloudDialogWaits, EachHeldCallShowsItsBusyLineAndCancels)
{
    struct Case {
        const char* name;
        std::string action;
        QString busy_line;
        // Builds the dialog and starts the call; returns its view.
        std::function<DialogUnderTest(std::unique_ptr<QDialog>&)> start;
        QString cancelled_line = QStringLiteral("已取消。");
        std::string reread; // the list's action, read again after a change
        std::function<int(QDialog&)> rows = [](QDialog&) { return -1; };
    };
    const std::vector<Case> cases = {
        {"device list", "device_list", QStringLiteral("正在读取设备…"),
         [](std::unique_ptr<QDialog>& owner) {
             auto* d = new DevicesDialog(nullptr);
             owner.reset(d);
             d->refresh();
             return devices_view(*d);
         }},
        {"unbind", "device_unbind", QStringLiteral("正在解绑设备…"),
         [this](std::unique_ptr<QDialog>& owner) {
             auto* d = new DevicesDialog(nullptr);
             owner.reset(d);
             d->refresh();
             settle_until([&] { return d->widgets().lst->count() > 0 && d->widgets().unbind_btn->isEnabled(); });
             select_row(d->widgets().lst, QStringLiteral("laptop"));
             service_.delay_replies("device_unbind", kNever);
             d->widgets().unbind_btn->click();
             return devices_view(*d);
         },
         QStringLiteral("已绑定 0 台。已取消等待，解绑可能已生效。"), "device_list",
         [](QDialog& d) { return static_cast<DevicesDialog&>(d).widgets().lst->count(); }},
        {"storage list", "sync_list", QStringLiteral("正在读取云空间…"),
         [](std::unique_ptr<QDialog>& owner) {
             auto* d = new CloudStorageDialog(nullptr);
             owner.reset(d);
             d->refresh();
             return storage_view(*d);
         }},
        {"delete", "sync_del", QStringLiteral("正在清除云数据…"),
         [this](std::unique_ptr<QDialog>& owner) {
             auto* d = new CloudStorageDialog(nullptr);
             owner.reset(d);
             d->refresh();
             settle_until([&] { return d->widgets().clear_btn->isEnabled(); });
             d->widgets().lst->item(0)->setCheckState(Qt::Checked);
             service_.delay_replies("sync_del", kNever);
             d->widgets().clear_btn->click();
             return storage_view(*d);
         },
         QStringLiteral("已取消等待，清除可能已生效。"), "sync_list",
         [](QDialog& d) {
             // Nothing stored is shown as one row that cannot be ticked.
             const QListWidget* list = static_cast<CloudStorageDialog&>(d).widgets().lst;
             return list->count() == 1 && list->item(0)->flags() == Qt::NoItemFlags ? 0 : list->count();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.action == "device_list" || c.action == "sync_list")
            service_.delay_replies(c.action, kNever);
        const int before = asked(c.action);
        std::unique_ptr<QDialog> dialog;
        const DialogUnderTest view = c.start(dialog);
        const int reread_before = c.reread.empty() ? 0 : asked(c.reread);
        EXPECT_EQ(view.info->text(), c.busy_line);
        EXPECT_FALSE(view.cancel_btn->isHidden());
        EXPECT_FALSE(view.action_btn->isEnabled());
        until_held(c.action, before);
        view.cancel_btn->click();
        EXPECT_EQ(view.info->text(), QStringLiteral("正在取消…"));
        settle_until([&] { return view.action_btn->isEnabled(); });
        EXPECT_EQ(view.info->text(), c.cancelled_line);
        EXPECT_TRUE(view.cancel_btn->isHidden());
        EXPECT_EQ(asked(c.action), before + 1) << "stopped, not timed out and sent again";
        if (!c.reread.empty()) {
            EXPECT_EQ(asked(c.reread), reread_before + 1);
            EXPECT_EQ(c.rows(*dialog), 0) << "the list as the server now holds it";
        }
        // The deletion's own question comes first; nothing after it.
        boxes_.removeIf([](const QString& box) { return box.startsWith(QStringLiteral("清除云数据|")); });
        EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
        service_.delay_replies(c.action, 0);
        wait_for_cloud_workers(dialog.get());
    }
}

// While a read waits and when it ends, answered or cancelled, every button
// of the dialog stays where it was: a click meant for "取消" never lands on
// the button beside it. A read cancelled leaves the last read's rows and
// their count on show.
TEST_F(CloudDialogWaits, ButtonsKeepTheirPlacesWhenAReadEnds)
{
    const auto places = [](QDialog& d) {
        std::vector<QRect> out;
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (!b->isHidden())
                out.push_back(QRect(b->mapTo(&d, QPoint(0, 0)), b->size()));
        return out;
    };
    struct Case {
        const char* name;
        std::string action;
        std::function<QDialog*()> make;
        std::function<void(QDialog&)> read;
        std::function<QPushButton*(QDialog&)> cancel;
    };
    const Case cases[] = {
        {"devices", "device_list", [] { return new DevicesDialog(nullptr); },
         [](QDialog& d) { static_cast<DevicesDialog&>(d).refresh(); },
         [](QDialog& d) { return static_cast<DevicesDialog&>(d).widgets().cancel_btn; }},
        {"storage", "sync_list", [] { return new CloudStorageDialog(nullptr); },
         [](QDialog& d) { static_cast<CloudStorageDialog&>(d).refresh(); },
         [](QDialog& d) { return static_cast<CloudStorageDialog&>(d).widgets().cancel_btn; }},
    };
    for (const Case& c : cases) {
        for (const bool cancelled : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (cancelled ? " cancelled" : " answered"));
            std::unique_ptr<QDialog> dialog(c.make());
            dialog->show();
            QPushButton* cancel = c.cancel(*dialog);
            c.read(*dialog); // the first read, answered
            settle_until([&] { return cancel->isHidden(); });
            QCoreApplication::processEvents();
            const std::vector<QRect> idle = places(*dialog);
            // An answered read is held a little, a cancelled one for ever.
            service_.delay_replies(c.action, cancelled ? kNever : 400);
            const int before = asked(c.action);
            c.read(*dialog);
            until_held(c.action, before);
            QCoreApplication::processEvents();
            std::vector<QRect> waiting = places(*dialog);
            waiting.erase(std::remove(waiting.begin(), waiting.end(),
                                      QRect(cancel->mapTo(dialog.get(), QPoint(0, 0)), cancel->size())),
                          waiting.end());
            EXPECT_EQ(waiting, idle) << "a wait that begins moves nothing";
            if (cancelled)
                cancel->click();
            settle_until([&] { return cancel->isHidden(); });
            QCoreApplication::processEvents();
            EXPECT_EQ(places(*dialog), idle);
            if (cancelled && c.action == "device_list") {
                auto& devices = static_cast<DevicesDialog&>(*dialog);
                EXPECT_EQ(devices.widgets().info->text(), QStringLiteral("已取消。已绑定 1 台。"));
                EXPECT_EQ(devices.widgets().lst->count(), 1);
            }
            service_.delay_replies(c.action, 0);
            wait_for_cloud_workers(dialog.get());
        }
    }
}

// Opened from the account centre as the settings menu does, each dialog is
// shown while its reading waits; closing it, or the exit asking every thread
// to stop, ends the wait at once instead of keeping the program up.
TEST_F(CloudDialogWaits, ClosingOrExitingEndsAHeldReading)
{
    struct Case {
        const char* name;
        std::string action;
        QString title;
        QString busy_line;
        bool by_exit;
    };
    const Case cases[] = {
        {"devices closed", "device_list", QStringLiteral("设备管理"), QStringLiteral("正在读取设备…"), false},
        {"devices at exit", "device_list", QStringLiteral("设备管理"), QStringLiteral("正在读取设备…"), true},
        {"storage closed", "sync_list", QStringLiteral("云空间管理"), QStringLiteral("正在读取云空间…"), false},
        {"storage at exit", "sync_list", QStringLiteral("云空间管理"), QStringLiteral("正在读取云空间…"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service_.delay_replies(c.action, kNever);
        const int before = asked(c.action);
        QPointer<CloudWorker> reading;
        QString shown;
        bool opened = false;
        set_dialog_answer_hook([&](QDialog& dialog) {
            opened = true;
            ASSERT_EQ(dialog.windowTitle(), c.title);
            if (auto* devices = qobject_cast<DevicesDialog*>(&dialog))
                shown = devices->widgets().info->text();
            else if (auto* storage = qobject_cast<CloudStorageDialog*>(&dialog))
                shown = storage->widgets().info->text();
            until_held(c.action, before);
            reading = cloud_workers(&dialog).first();
            if (c.by_exit)
                reading->requestInterruption();
            dialog.reject();
        });
        auto* host = new MembershipCenterDialog(&host_);
        if (c.action == "device_list")
            host->_open_devices();
        else
            host->_open_cloud_storage();
        // A stopped worker may already be gone by now.
        settle_until([&] { return opened; });
        EXPECT_EQ(shown, c.busy_line);
        EXPECT_TRUE(c.by_exit || !reading || reading->cancel_requested());
        settle_until([&] { return reading.isNull() || reading->isFinished(); });
        EXPECT_EQ(asked(c.action), before + 1);
        settle_until([&] { return host_.findChildren<MembershipCenterDialog*>().isEmpty(); });
        service_.delay_replies(c.action, 0);
    }
}

// Nothing answers at the service's address: every reading and every change
// says that it failed and why, never an empty account.
TEST_F(CloudDialogWaits, ARefusedServiceIsToldAsAFailure)
{
    const std::string served = service_.url();
    const QString refused = QStringLiteral("网络不可用：无法连接服务器（连接被拒绝）");
    {
        DevicesDialog d(nullptr);
        d.refresh();
        settle_until([&] { return d.widgets().lst->count() > 0 && d.widgets().unbind_btn->isEnabled(); });
        select_row(d.widgets().lst, QStringLiteral("laptop"));
        cloud_api::set_cloud_api_url(refused_url());
        d.widgets().unbind_btn->click();
        settle_until([&] { return d.widgets().unbind_btn->isEnabled(); });
        EXPECT_EQ(boxes_, QStringList{QStringLiteral("无法解绑|解绑失败：") + refused});
        EXPECT_EQ(d.widgets().lst->count(), 1) << "the list shown is still the server's";
        d.refresh();
        settle_until([&] { return d.widgets().unbind_btn->isEnabled(); });
        EXPECT_EQ(d.widgets().info->text(), QStringLiteral("读取设备失败：") + refused);
        EXPECT_EQ(d.widgets().lst->count(), 0);
        wait_for_cloud_workers(&d);
    }
    cloud_api::set_cloud_api_url(served);
    boxes_.clear();
    {
        CloudStorageDialog d(nullptr);
        d.refresh();
        settle_until([&] { return d.widgets().clear_btn->isEnabled(); });
        d.widgets().lst->item(0)->setCheckState(Qt::Checked);
        cloud_api::set_cloud_api_url(refused_url());
        d.widgets().clear_btn->click();
        settle_until([&] { return d.widgets().refresh_btn->isEnabled(); });
        ASSERT_EQ(boxes_.size(), 2);
        EXPECT_EQ(boxes_.last(), QStringLiteral("清除失败|删除云端数据失败：") + refused);
        EXPECT_TRUE(d.widgets().clear_btn->isEnabled()) << "the list shown is still the server's";
        d.widgets().refresh_btn->click();
        settle_until([&] { return d.widgets().refresh_btn->isEnabled(); });
        EXPECT_EQ(d.widgets().info->text(), QStringLiteral("读取云空间失败：") + refused);
        EXPECT_EQ(d.widgets().lst->count(), 0);
        EXPECT_TRUE(d.widgets().total_lbl->text().isEmpty());
        EXPECT_FALSE(d.widgets().clear_btn->isEnabled());
        wait_for_cloud_workers(&d);
    }
    cloud_api::set_cloud_api_url(served);
}

} // namespace
