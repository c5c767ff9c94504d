// The font warm-up fills Qt's shared font tables beside the main thread,
// which measures its own text meanwhile.
#include "Calendar/app/font_warmup.h"
#include "platform/fontconfig_preload.h"

#include <QFont>
#include <QFontMetrics>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <clocale>
#include <thread>

namespace brindle {
namespace {

// Run first in its process, fontconfig loads while the main thread sets its
// locale up, as the program's start does, and the main thread's first text
// is measured while the warm-up fills the same tables; later, the warm-up
// finds them filled. Either way both sides get their fonts, and the end of
// the scope waits.
TEST(FontWarmup, TheMainThreadMeasuresWhileTheTablesFill)
{
    const QString text = QStringLiteral("十二月 2026 📋");
    {
        const FontconfigPreload preload;
        for (int i = 0; i < 20; ++i) {
            std::setlocale(LC_ALL, "C.UTF-8");
            std::setlocale(LC_ALL, "");
        }
        const FontWarmup warmup(96);
        for (const QString& family : {QStringLiteral("幼圆"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Sans")}) {
            const QFontMetrics metrics{QFont(family, 12, QFont::Bold)};
            EXPECT_GT(metrics.height(), 0) << family.toStdString();
            EXPECT_GT(metrics.horizontalAdvance(text), metrics.horizontalAdvance(QStringLiteral("2026")))
                << family.toStdString();
        }
    }
}

// Waiters on other threads and the owner's end all return once the load is
// over, and the font list it loaded is there.
TEST(FontconfigPreload, EveryWaiterReturnsAfterTheLoad)
{
    const FontconfigPreload preload;
    std::thread other([] { FcInit(); });
    FontconfigPreload::wait_until_loaded();
    other.join();
    FcFontSet* fonts = FcConfigGetFonts(nullptr, FcSetSystem);
    ASSERT_NE(fonts, nullptr);
    EXPECT_GT(fonts->nfont, 0);
}

} // namespace
} // namespace brindle
