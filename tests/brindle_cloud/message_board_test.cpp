#include "Calendar/core/widgets/dialog_exec.h"
#include "brindle_cloud/account_ops.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/message_board_dialog.h"
#include "brindle_cloud/message_board_view.h"
#include "brindle_cloud/run_async.h"
#include "cloud_api/cloud_error.h"
#include "cloud_fixture.h"
#include "fake_cloud_service.h"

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

namespace {

Json board_rows()
{
    return Json::array({
        Json{{"account", "alice"}, {"username", "Alice"}, {"type", "建议"}, {"content", "加个农历"}, {"created_at", "05-01 09:00"}},
        Json{{"account", "bob"}, {"username", "Bob"}, {"type", "BUG反馈"}, {"content", "闪退"}, {"created_at", "05-02 10:00"},
             {"reply_content", "已修复"}, {"reply_by", "小K"}, {"reply_time", "05-03 11:00"}},
        Json{{"account", "carol"}, {"username", ""}, {"content", "<b>好用</b>"}, {"created_at", "05-04 12:00"},
             {"reply_content", "谢谢"}},
        Json{{"account", "default"}, {"username", "D"}, {"type", "留言"}, {"content", "在吗"}, {"created_at", "05-05 13:00"},
             {"reply_content", ""}, {"reply_by", "小K"}, {"reply_time", "05-06 14:00"}},
    });
}

QStringList texts_of(const MessageBoardView& view)
{
    QStringList out;
    for (const MessageBoardLine& line : view.lines)
        out << line.text;
    return out;
}

std::vector<Json> rows_of(const Json& data)
{
    return *message_rows(data);
}

TEST(MessageBoardView, ListsNewestFirstWithRepliesAndCountsTheWholeBoard)
{
    const std::vector<Json> rows = rows_of(board_rows());
    const QString a = QStringLiteral("★ 【我】建议：加个农历  （05-01 09:00 · ⏳ 待回复）");
    const QString b = QStringLiteral("【Bob】BUG反馈：闪退  （05-02 10:00 · ✅ 已回复）");
    const QString b_reply = QStringLiteral("    ↳ 管理员（小K）回复：已修复  （05-03 11:00）");
    const QString c = QStringLiteral("【匿名】留言：<b>好用</b>  （05-04 12:00 · ✅ 已回复）");
    const QString c_reply = QStringLiteral("    ↳ 管理员（官方）回复：谢谢  （）");
    const QString d = QStringLiteral("【D】留言：在吗  （05-05 13:00 · ⏳ 待回复）");
    struct Case {
        MessageFilter filter;
        QStringList lines;
    };
    const Case cases[] = {
        {MessageFilter::all, {d, c, c_reply, b, b_reply, a}},
        {MessageFilter::mine, {a}},
        {MessageFilter::unreplied, {d, a}},
        {MessageFilter::replied, {c, c_reply, b, b_reply}},
    };
    for (const Case& cs : cases) {
        const MessageBoardView view = compose_message_board(rows, cs.filter, QStringLiteral("alice"));
        EXPECT_EQ(texts_of(view), cs.lines) << static_cast<int>(cs.filter);
        EXPECT_EQ(view.count_text, QStringLiteral("共 4 条 · 我的 1 · 待回复 2"));
    }
    const MessageBoardView all = compose_message_board(rows, MessageFilter::all, QStringLiteral("alice"));
    EXPECT_TRUE(all.lines.back().mine);
    EXPECT_EQ(all.lines[2].kind, MessageBoardLine::Kind::reply);
    EXPECT_FALSE(all.lines[0].mine);
}

TEST(MessageBoardView, NobodyLoggedInOwnsNoRow)
{
    const std::vector<Json> rows = rows_of(board_rows());
    const MessageBoardView mine = compose_message_board(rows, MessageFilter::mine, QStringLiteral("default"));
    EXPECT_EQ(texts_of(mine), QStringList{QStringLiteral("（当前筛选下没有留言）")});
    EXPECT_EQ(mine.count_text, QStringLiteral("共 4 条 · 我的 0 · 待回复 2"));
    for (const MessageFilter filter : {MessageFilter::all, MessageFilter::mine, MessageFilter::unreplied, MessageFilter::replied}) {
        const MessageBoardView empty = compose_message_board({}, filter, QStringLiteral("alice"));
        EXPECT_EQ(texts_of(empty), QStringList{QStringLiteral("还没有留言，来抢沙发吧～")});
        EXPECT_TRUE(empty.count_text.isEmpty());
    }
}

TEST(MessageBoardView, ReplyDataOtherThanAListOfObjects)
{
    EXPECT_TRUE(message_rows(Json(nullptr))->empty());
    EXPECT_EQ(message_rows(Json::array({1, Json{{"content", "x"}}, "y"}))->size(), 1u);
    EXPECT_FALSE(message_rows(Json{{"rows", Json::array()}}).has_value());
    EXPECT_FALSE(message_rows(Json("加载失败")).has_value());
}

TEST(MessageBoardText, CutCountsCodePoints)
{
    const QString emoji = QString::fromUcs4(U"😀");
    EXPECT_EQ(cut_to_code_points(QString(600, u'字'), 500), QString(500, u'字'));
    EXPECT_EQ(cut_to_code_points(emoji.repeated(3), 2), emoji.repeated(2));
    EXPECT_EQ(cut_to_code_points(QStringLiteral("ab"), 500), QStringLiteral("ab"));
}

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

    override_components_for_test(false, true, true);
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
