#pragma once
// Qt keeps one process-wide font list (fontconfig's configuration and every
// installed family) and the fallback families of each requested family; the
// first text measured fills them, most of the font set-up of a start. This
// fills them on another core, through Qt's public font calls only, while the
// main thread builds the window. Font engines stay per thread, so the main
// thread still makes its own.
#include "Calendar/app/warmup_thread.h"

namespace brindle {

class FontWarmup : public WarmupThread {
public:
    // Needs the QGuiApplication, and the process's locale and environment
    // settled: fontconfig reads both while it loads.
    FontWarmup();
};

} // namespace brindle
