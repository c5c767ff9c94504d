#include "Calendar/core/widgets/dialog_exec.h"
#include "brindle_cloud/account_ops.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_fixture.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/fake_cloud_service.h"
#include "brindle_cloud/message_board_rows.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/message_board_dialog.h"
#include "cloud_api/cloud_error.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <memory>
#include <optional>

using namespace brindle;
using namespace brindle::cloud;
using brindle::test::board_rows;

namespace {

class MessageBoardDialogTest : public test::CloudFixture {
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        cloud.emplace();
        set_dialog_answer_hook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                boxes << box->windowTitle() + QStringLiteral("|") + box->text();
            dialog.reject();
        });
    }
    void TearDown() override
    {
        if (dialog)
            wait_workers(dialog.get());
        dialog.reset();
        set_dialog_answer_hook(nullptr);
        cloud.reset();
        CloudFixture::TearDown();
    }
    void open()
    {
        dialog = std::make_unique<MessageBoardDialog>();
        settle();
    }
    // Waits until every request the dialog started has been answered and handled.
    void settle()
    {
        wait_workers(dialog.get());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < dialog->list->count(); ++i)
            out << dialog->list->item(i)->text();
        return out;
    }

    std::optional<test::FakeCloudService> cloud;
    std::unique_ptr<MessageBoardDialog> dialog;
    QStringList boxes;
};

TEST_F(MessageBoardDialogTest, LoadsFiltersAndColoursFromTheHeldRows)
{
    cloud->set_messages(board_rows());
    _save_login_info(QStringLiteral("alice"), QStringLiteral("Alice"));
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("留言交流"));
    ASSERT_EQ(dialog->list->count(), 6);
    EXPECT_EQ(dialog->count_label->text(), QStringLiteral("共 4 条 · 我的 1 · 待回复 2"));
    EXPECT_EQ(dialog->list->item(5)->foreground().color(), QColor(QStringLiteral("#1a7f37")));
    EXPECT_EQ(dialog->list->item(2)->foreground().color(), QColor(QStringLiteral("#1a73e8")));
    EXPECT_TRUE(dialog->list->item(2)->font().italic());
    EXPECT_EQ(dialog->list->item(1)->text(), QStringLiteral("【匿名】留言：<b>好用</b>  （05-04 12:00 · ✅ 已回复）"))
        << "remote text stays plain";

    const auto loads = cloud->actions().size();
    dialog->filter_combo->setCurrentIndex(3);
    EXPECT_EQ(dialog->list->count(), 4);
    dialog->filter_combo->setCurrentIndex(1);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("★ 【我】建议：加个农历  （05-01 09:00 · ⏳ 待回复）")});
    EXPECT_EQ(cloud->actions().size(), loads) << "a filter never asks the service";
}

TEST_F(MessageBoardDialogTest, FailuresAndTheMissingClient)
{
    cloud->fail_action("msg_list", "backend_unavailable", 503);
    open();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("加载失败：") + QString::fromStdString(error_text("backend_unavailable"))});
    EXPECT_TRUE(dialog->count_label->text().isEmpty());

    cloud->clear_failures();
    cloud->set_messages(Json{{"not", "a list"}});
    dialog->_refresh();
    settle();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("加载失败：服务端返回的留言格式不正确")});

    set_component_presence(false, true, true);
    const auto requests = cloud->actions().size();
    dialog->_refresh();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("云服务不可用，无法加载留言。")});
    EXPECT_EQ(cloud->actions().size(), requests);
}

TEST_F(MessageBoardDialogTest, PostsTrimmedTextCutTo500AndReloads)
{
    register_member(QStringLiteral("poster"), QStringLiteral("password123"));
    open();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("还没有留言，来抢沙发吧～")});

    dialog->edit->setPlainText(QStringLiteral(" \n\t "));
    dialog->_send();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("提示|留言内容不能为空")});
    EXPECT_EQ(dialog->edit->toPlainText(), QStringLiteral(" \n\t "));

    dialog->msg_type->setCurrentIndex(1);
    dialog->edit->setPlainText(QStringLiteral("  ") + QString(600, u'长') + QStringLiteral("\n"));
    dialog->_send();
    EXPECT_FALSE(dialog->send_btn->isEnabled()) << "one post at a time";
    settle();
    settle();  // the reload that follows the post
    const Json posted = cloud->messages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(QString::fromStdString(posted[0]["content"].get<std::string>()), QString(500, u'长'));
    EXPECT_EQ(posted[0]["type"], "建议");
    EXPECT_TRUE(dialog->send_btn->isEnabled());
    EXPECT_TRUE(dialog->edit->toPlainText().isEmpty());
    EXPECT_EQ(dialog->msg_type->currentIndex(), 1);
    EXPECT_EQ(rows().size(), 1);
    EXPECT_TRUE(rows().value(0).startsWith(QStringLiteral("★ 【我】建议：长长"))) << rows().value(0).toStdString();

    cloud->fail_action("msg_add", "backend_error", 500);
    dialog->edit->setPlainText(QStringLiteral("再来一条"));
    dialog->_send();
    settle();
    EXPECT_EQ(boxes.last(), QStringLiteral("发送失败|") + QString::fromStdString(error_text("backend_error")));
    EXPECT_EQ(dialog->edit->toPlainText(), QStringLiteral("再来一条"));
    EXPECT_TRUE(dialog->send_btn->isEnabled());
}

TEST_F(MessageBoardDialogTest, AnOverTakenLoadIsDropped)
{
    cloud->set_messages(Json::array({Json{{"account", "x"}, {"content", "old"}}}));
    cloud->delay_replies("msg_list", 400);
    dialog = std::make_unique<MessageBoardDialog>();  // the slow first load
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->actions().size() == 1; }, 10000)) << "its reply is made";
    cloud->delay_replies("msg_list", 0);
    cloud->set_messages(Json::array({Json{{"account", "x"}, {"content", "old"}}, Json{{"account", "y"}, {"content", "new"}}}));
    dialog->_refresh();
    settle();
    EXPECT_EQ(dialog->count_label->text(), QStringLiteral("共 2 条 · 我的 0 · 待回复 2"))
        << "the older reply arrived last and was dropped";
    EXPECT_EQ(dialog->_msgs().size(), 2u);
}

} // namespace
