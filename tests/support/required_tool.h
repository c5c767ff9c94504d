#pragma once
// Tests that drive an outside program (Xvfb, ffmpeg, desktop-file-validate)
// skip where it is missing. CI sets BRINDLE_REQUIRE_TOOLS=1: there a missing
// program fails the test, so the only end-to-end check of a feature is never
// lost silently.
#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace brindle::test {

inline bool tools_required()
{
    return qgetenv("BRINDLE_REQUIRE_TOOLS") == "1";
}

} // namespace brindle::test

// Ends the test for a missing program `what`: a skip, or a failure when tools are required.
#define BRINDLE_SKIP_WITHOUT_TOOL(what)                                                                                \
    do {                                                                                                               \
        if (::brindle::test::tools_required())                                                                         \
            GTEST_FAIL() << what << " is not installed (BRINDLE_REQUIRE_TOOLS=1 needs it)";                            \
        else                                                                                                           \
            GTEST_SKIP() << what << " is not installed";                                                               \
    } while (0)
