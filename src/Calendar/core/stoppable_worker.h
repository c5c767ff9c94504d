#pragma once
// A worker thread with the stop request it understands, as shutdown sees it:
// ask `stop`, then wait for `thread` within a bound.
#include <functional>

class QThread;

namespace brindle {

struct StoppableWorker {
    QThread* thread = nullptr;
    std::function<void()> stop;
};

} // namespace brindle
