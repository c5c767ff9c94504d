#pragma once
// The wall clock of the managers, replaceable so that tests fix "now".
#include <QDateTime>
#include <functional>

namespace brindle {

using LocalClock = std::function<QDateTime()>;

inline QDateTime system_local_now()
{
    return QDateTime::currentDateTime();
}

} // namespace brindle
