#pragma once
// The pause between two tries of a request. A worker that is stopping (its
// thread's stop test holds, or the exit has cut every transfer) neither
// sleeps out the pause nor tries again: at exit a back-off of a few hundred
// milliseconds would hold the whole close.
#include <chrono>
#include <functional>

namespace brindle {

// The calling thread's requests are to end: its RequestStopScope test is
// true, or every transfer has been cut.
bool requests_stopping();

// Sleeps `pause`, or less once requests_stopping() or `also_stop` holds.
void pause_between_tries(std::chrono::duration<double> pause, const std::function<bool()>& also_stop = {});

} // namespace brindle
