#include "brindle_cloud/message_board_rows.h"
#include "brindle_cloud/message_board_view.h"

#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::cloud;
using brindle::test::board_rows;

namespace {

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
    for (const MessageFilter filter :
         {MessageFilter::all, MessageFilter::mine, MessageFilter::unreplied, MessageFilter::replied}) {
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

} // namespace
