#pragma once
// The cause of a failed system call in Chinese, for the messages a user
// reads; the C library's own texts are English in this program's locale.
#include <QString>

namespace brindle {

// A short phrase such as "文件或文件夹不存在"; unknown numbers read
// "系统错误（错误码 N）".
QString os_error_text(int err);

} // namespace brindle
