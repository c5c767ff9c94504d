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
using brindle::test::wait_for_cloud_workers;

namespace {

class MessageBoardDialogTest : public test::CloudFixture {
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        cloud_.emplace();
        set_dialog_answer_hook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                boxes_ << box->windowTitle() + QStringLiteral("|") + box->text();
            dialog.reject();
        });
    }
    void TearDown() override
    {
        if (dialog_)
            wait_for_cloud_workers(dialog_.get());
        dialog_.reset();
        set_dialog_answer_hook(nullptr);
        cloud_.reset();
        CloudFixture::TearDown();
    }
    void open()
    {
        dialog_ = std::make_unique<MessageBoardDialog>();
        settle();
    }
    // Waits until every request the dialog started has been answered and handled.
    void settle()
    {
        wait_for_cloud_workers(dialog_.get());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < dialog_->widgets().list->count(); ++i)
            out << dialog_->widgets().list->item(i)->text();
        return out;
    }

    std::optional<test::FakeCloudService> cloud_;
    std::unique_ptr<MessageBoardDialog> dialog_;
    QStringList boxes_;
};

TEST_F(MessageBoardDialogTest, LoadsFiltersAndColoursFromTheHeldRows)
{
    cloud_->set_messages(board_rows());
    _save_login_info(QStringLiteral("alice"), QStringLiteral("Alice"));
    open();
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("留言交流"));
    ASSERT_EQ(dialog_->widgets().list->count(), 6);
    EXPECT_EQ(dialog_->widgets().count_label->text(), QStringLiteral("共 4 条 · 我的 1 · 待回复 2"));
    EXPECT_EQ(dialog_->widgets().list->item(5)->foreground().color(), QColor(QStringLiteral("#1a7f37")));
    EXPECT_EQ(dialog_->widgets().list->item(2)->foreground().color(), QColor(QStringLiteral("#1a73e8")));
    EXPECT_TRUE(dialog_->widgets().list->item(2)->font().italic());
    EXPECT_EQ(dialog_->widgets().list->item(1)->text(),
              QStringLiteral("【匿名】留言：<b>好用</b>  （05-04 12:00 · ✅ 已回复）"))
        << "remote text stays plain";

    const auto loads = cloud_->actions().size();
    dialog_->widgets().filter_combo->setCurrentIndex(3);
    EXPECT_EQ(dialog_->widgets().list->count(), 4);
    dialog_->widgets().filter_combo->setCurrentIndex(1);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("★ 【我】建议：加个农历  （05-01 09:00 · ⏳ 待回复）")});
    EXPECT_EQ(cloud_->actions().size(), loads) << "a filter never asks the service";
}

TEST_F(MessageBoardDialogTest, FailuresAndTheMissingClient)
{
    cloud_->fail_action("msg_list", "backend_unavailable", 503);
    open();
    EXPECT_EQ(rows(),
              QStringList{QStringLiteral("加载失败：") + QString::fromStdString(error_text("backend_unavailable"))});
    EXPECT_TRUE(dialog_->widgets().count_label->text().isEmpty());

    cloud_->clear_failures();
    cloud_->set_messages(Json{{"not", "a list"}});
    dialog_->_refresh();
    settle();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("加载失败：服务端返回的留言格式不正确")});

    set_component_presence(false, true, true);
    const auto requests = cloud_->actions().size();
    dialog_->_refresh();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("云服务不可用，无法加载留言。")});
    EXPECT_EQ(cloud_->actions().size(), requests);
}

TEST_F(MessageBoardDialogTest, PostsTrimmedTextCutTo500AndReloads)
{
    register_member(QStringLiteral("poster"), QStringLiteral("password123"));
    open();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("还没有留言，来抢沙发吧～")});

    dialog_->widgets().edit->setPlainText(QStringLiteral(" \n\t "));
    dialog_->_send();
    EXPECT_EQ(boxes_, QStringList{QStringLiteral("提示|留言内容不能为空")});
    EXPECT_EQ(dialog_->widgets().edit->toPlainText(), QStringLiteral(" \n\t "));

    dialog_->widgets().msg_type->setCurrentIndex(1);
    dialog_->widgets().edit->setPlainText(QStringLiteral("  ") + QString(600, u'长') + QStringLiteral("\n"));
    dialog_->_send();
    EXPECT_FALSE(dialog_->widgets().send_btn->isEnabled()) << "one post at a time";
    settle();
    settle(); // the reload that follows the post
    const Json posted = cloud_->messages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(QString::fromStdString(posted[0]["content"].get<std::string>()), QString(500, u'长'));
    EXPECT_EQ(posted[0]["type"], "建议");
    EXPECT_TRUE(dialog_->widgets().send_btn->isEnabled());
    EXPECT_TRUE(dialog_->widgets().edit->toPlainText().isEmpty());
    EXPECT_EQ(dialog_->widgets().msg_type->currentIndex(), 1);
    EXPECT_EQ(rows().size(), 1);
    EXPECT_TRUE(rows().value(0).startsWith(QStringLiteral("★ 【我】建议：长长"))) << rows().value(0).toStdString();

    cloud_->fail_action("msg_add", "backend_error", 500);
    dialog_->widgets().edit->setPlainText(QStringLiteral("再来一条"));
    dialog_->_send();
    settle();
    EXPECT_EQ(boxes_.last(), QStringLiteral("发送失败|") + QString::fromStdString(error_text("backend_error")));
    EXPECT_EQ(dialog_->widgets().edit->toPlainText(), QStringLiteral("再来一条"));
    EXPECT_TRUE(dialog_->widgets().send_btn->isEnabled());
}

TEST_F(MessageBoardDialogTest, AnOverTakenLoadIsDropped)
{
    cloud_->set_messages(Json::array({Json{{"account", "x"}, {"content", "old"}}}));
    cloud_->delay_replies("msg_list", 400);
    dialog_ = std::make_unique<MessageBoardDialog>(); // the slow first load
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud_->actions().size() == 1; }, 10000)) << "its reply is made";
    cloud_->delay_replies("msg_list", 0);
    cloud_->set_messages(
        Json::array({Json{{"account", "x"}, {"content", "old"}}, Json{{"account", "y"}, {"content", "new"}}}));
    dialog_->_refresh();
    settle();
    EXPECT_EQ(dialog_->widgets().count_label->text(), QStringLiteral("共 2 条 · 我的 0 · 待回复 2"))
        << "the older reply arrived last and was dropped";
    EXPECT_EQ(dialog_->_msgs().size(), 2u);
}

} // namespace
