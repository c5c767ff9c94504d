// The font warm-up fills Qt's shared font tables beside the main thread,
// which measures its own text meanwhile.
#include "Calendar/app/font_warmup.h"
#include "Calendar/core/live_threads.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace brindle {
namespace {

// Its own process (one per suite): the first text of the process is
// measured while the warm-up fills the same tables.
TEST(FontWarmup, TheMainThreadMeasuresWhileTheTablesFillAndTheEndWaitsForThem)
{
    const QString text = QStringLiteral("十二月 2026 📋");
    {
        const FontWarmup warmup;
        for (const QString& family : {QStringLiteral("幼圆"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Sans")}) {
            const QFontMetrics metrics{QFont(family, 12, QFont::Bold)};
            EXPECT_GT(metrics.height(), 0) << family.toStdString();
            EXPECT_GT(metrics.horizontalAdvance(text), metrics.horizontalAdvance(QStringLiteral("2026")))
                << family.toStdString();
        }
    }
    // Nothing of it is left running for the exit gate to wait for.
    EXPECT_EQ(_wait_all_live_threads(0, 0), 0);
}

} // namespace
} // namespace brindle
