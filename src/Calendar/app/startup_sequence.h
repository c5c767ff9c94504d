#pragma once
// The program's start-up, from the first timing mark to the event loop.
namespace brindle {

// Runs the program; the result is the process exit code. A second start of
// the same instance name asks the running copy to show itself and ends the
// process with 0 without returning.
int run_brindle_calendar(int argc, char** argv);

} // namespace brindle
