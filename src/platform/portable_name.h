#pragma once
// The check on a user-given file or folder name before it goes into a path:
// one plain name that means the same on Linux and Windows. Separators,
// "." and "..", empty names and the characters Windows refuses
// (\ / : * ? " < > |) are rejected, so a name can never leave its folder.
#include <QString>

namespace brindle {

// Empty when `name` is acceptable, else a short Chinese reason.
QString portable_name_problem(const QString& name);

} // namespace brindle
