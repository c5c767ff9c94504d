#pragma once
// Qt keeps one process-wide font list (fontconfig's configuration and every
// installed family) and the fallback families of each requested family; the
// first text measured fills them, most of the font set-up of a start. This
// fills them on another core while the main thread builds the window. Font
// engines stay per thread, so the main thread makes its own; fontconfig's
// answers for the engines of the settings' fonts are asked here ahead and
// wait in the process memo (platform/font_engine_questions.h), and their
// font files' faces are opened ahead for it (platform/prepared_font_faces.h).
#include "Calendar/app/warmup_thread.h"

namespace brindle {

class FontWarmup : public WarmupThread {
public:
    // Starts the warm-up for the interface's default families and the first
    // window's text roles, whose point sizes the window turns into pixels at
    // `dpi`. Needs the QGuiApplication, and the process's locale and
    // environment settled: fontconfig reads both while it loads.
    explicit FontWarmup(int dpi);
};

} // namespace brindle
