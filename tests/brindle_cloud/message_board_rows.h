#pragma once
// A message board of four rows: one of the logged-in user, one replied by a
// named admin, one replied anonymously, and one with an empty reply.
#include "Calendar/core/json_io.h"

namespace brindle::test {

inline Json board_rows()
{
    return Json::array({
        Json{{"account", "alice"},
             {"username", "Alice"},
             {"type", "建议"},
             {"content", "加个农历"},
             {"created_at", "05-01 09:00"}},
        Json{{"account", "bob"},
             {"username", "Bob"},
             {"type", "BUG反馈"},
             {"content", "闪退"},
             {"created_at", "05-02 10:00"},
             {"reply_content", "已修复"},
             {"reply_by", "小K"},
             {"reply_time", "05-03 11:00"}},
        Json{{"account", "carol"},
             {"username", ""},
             {"content", "<b>好用</b>"},
             {"created_at", "05-04 12:00"},
             {"reply_content", "谢谢"}},
        Json{{"account", "default"},
             {"username", "D"},
             {"type", "留言"},
             {"content", "在吗"},
             {"created_at", "05-05 13:00"},
             {"reply_content", ""},
             {"reply_by", "小K"},
             {"reply_time", "05-06 14:00"}},
    });
}

} // namespace brindle::test
