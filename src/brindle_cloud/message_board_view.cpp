#include "brindle_cloud/message_board_view.h"

#include "Calendar/core/json_values.h"

namespace brindle::cloud {
namespace {

// A member as the board shows it: a text as received, a number in its JSON
// form, empty text when missing or null.
QString board_text(const Json& row, const char* key)
{
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return {};
    return json_display_text(*it);
}

QString board_text_or(const Json& row, const char* key, const QString& fallback)
{
    const QString text = board_text(row, key);
    return text.isEmpty() ? fallback : text;
}

bool board_row_mine(const Json& row, const QString& account)
{
    return account != QLatin1String("default") && board_text(row, "account") == account;
}

bool board_row_replied(const Json& row)
{
    return !board_text(row, "reply_content").isEmpty();
}

bool board_row_passes(MessageFilter filter, bool mine, bool replied)
{
    switch (filter) {
    case MessageFilter::mine:
        return mine;
    case MessageFilter::unreplied:
        return !replied;
    case MessageFilter::replied:
        return replied;
    case MessageFilter::all:
        break;
    }
    return true;
}

} // namespace

MessageBoardView compose_message_board(const std::vector<Json>& rows, MessageFilter filter, const QString& account)
{
    MessageBoardView view;
    if (rows.empty()) {
        view.lines.push_back({MessageBoardLine::Kind::note, QStringLiteral("还没有留言，来抢沙发吧～")});
        return view;
    }
    int mine_count = 0;
    int waiting_count = 0;
    std::vector<std::size_t> passing;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool mine = board_row_mine(rows[i], account);
        const bool replied = board_row_replied(rows[i]);
        mine_count += mine;
        waiting_count += !replied;
        if (board_row_passes(filter, mine, replied))
            passing.push_back(i);
    }
    view.count_text =
        QStringLiteral("共 %1 条 · 我的 %2 · 待回复 %3").arg(rows.size()).arg(mine_count).arg(waiting_count);
    if (passing.empty()) {
        view.lines.push_back({MessageBoardLine::Kind::note, QStringLiteral("（当前筛选下没有留言）")});
        return view;
    }
    for (auto it = passing.rbegin(); it != passing.rend(); ++it) {
        const Json& row = rows[*it];
        const bool mine = board_row_mine(row, account);
        const bool replied = board_row_replied(row);
        MessageBoardLine line{MessageBoardLine::Kind::message, {}, mine};
        line.text =
            QStringLiteral("%1【%2】%3：%4  （%5 · %6）")
                .arg(mine ? QStringLiteral("★ ") : QString(),
                     mine ? QStringLiteral("我") : board_text_or(row, "username", QStringLiteral("匿名")),
                     board_text_or(row, "type", QStringLiteral("留言")), board_text(row, "content"),
                     board_text(row, "created_at"), replied ? QStringLiteral("✅ 已回复") : QStringLiteral("⏳ 待回复"));
        view.lines.push_back(line);
        if (replied) {
            view.lines.push_back({MessageBoardLine::Kind::reply,
                                  QStringLiteral("    ↳ 管理员（%1）回复：%2  （%3）")
                                      .arg(board_text_or(row, "reply_by", QStringLiteral("官方")),
                                           board_text(row, "reply_content"), board_text(row, "reply_time"))});
        }
    }
    return view;
}

std::optional<std::vector<Json>> message_rows(const Json& data)
{
    std::vector<Json> rows;
    if (data.is_null())
        return rows;
    if (!data.is_array())
        return std::nullopt;
    for (const Json& row : data) {
        if (row.is_object())
            rows.push_back(row);
    }
    return rows;
}

QString cut_to_code_points(const QString& text, int limit)
{
    int units = 0;
    for (int points = 0; points < limit && units < text.size(); ++points)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate())
            ? 2
            : 1;
    return text.left(units);
}

} // namespace brindle::cloud
