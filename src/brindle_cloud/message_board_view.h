#pragma once
// What the message board shows for the rows of its last load, a filter and
// the current account: the count line and the list lines, composed apart
// from the widgets. Remote texts stay plain text.
#include "Calendar/core/json_io.h"

#include <QString>

#include <optional>
#include <vector>

namespace brindle::cloud {

enum class MessageFilter { all = 0, mine = 1, unreplied = 2, replied = 3 };

struct MessageBoardLine {
    enum class Kind { note, message, reply };
    Kind kind = Kind::note;
    QString text;
    bool mine = false; // a message of the logged-in account (drawn in green)
};

struct MessageBoardView {
    QString count_text; // empty for an empty board
    std::vector<MessageBoardLine> lines;
};

// `rows` are the message objects in reply order; `account` is the current
// account name ("default": nobody is logged in, so no row is the user's).
MessageBoardView compose_message_board(const std::vector<Json>& rows, MessageFilter filter, const QString& account);

// The message objects of a "msg_list" reply in its order; null and an empty
// list give none, entries that are no objects are skipped. nullopt when the
// data is neither null nor a list.
std::optional<std::vector<Json>> message_rows(const Json& data);

// The first `limit` code points of `text` (a pair of surrogates is one): a
// posted message is cut to the board's limit this way.
QString cut_to_code_points(const QString& text, int limit);

} // namespace brindle::cloud
