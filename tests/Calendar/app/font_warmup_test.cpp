// The font warm-up fills Qt's shared font tables beside the main thread,
// which measures its own text meanwhile.
#include "Calendar/app/font_warmup.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace brindle {
namespace {

// Run first in its process, the main thread's first text is measured while
// the warm-up fills the same tables; both sides get their fonts, and the end
// of the scope waits.
TEST(FontWarmup, TheMainThreadMeasuresWhileTheTablesFill)
{
    const QString text = QStringLiteral("十二月 2026 📋");
    const FontWarmup warmup;
    for (const QString& family : {QStringLiteral("幼圆"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Sans")}) {
        const QFontMetrics metrics{QFont(family, 12, QFont::Bold)};
        EXPECT_GT(metrics.height(), 0) << family.toStdString();
        EXPECT_GT(metrics.horizontalAdvance(text), metrics.horizontalAdvance(QStringLiteral("2026")))
            << family.toStdString();
    }
}

} // namespace
} // namespace brindle
