// The font warm-up fills Qt's shared font tables beside the main thread,
// which measures its own text meanwhile.
#include "Calendar/app/font_warmup.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"
#include "platform/font_match_memo.h"
#include "support/temp_data_dir.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace brindle {
namespace {

// Run first in its process, the main thread's first text is measured while
// the warm-up fills the same tables; later, the warm-up finds them filled.
// Either way both sides get their fonts, and the end of the scope waits.
TEST(FontWarmup, TheMainThreadMeasuresWhileTheTablesFill)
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
}

// The warm-up asks fontconfig the questions of the fonts the settings give
// the first window's text; the main thread then makes its own engines for
// them without one new search. (Sizes no other test uses.)
TEST(FontWarmup, TheMainThreadsEnginesOfTheSettingsFontsFindTheirSearchesDone)
{
    const test::TempDataDir data;
    save_json(CONFIG_FILE(), Json{{"right_font_family", "Sans"}, {"right_font_size", 23}, {"right_font_weight", "bold"},
                                  {"week_font_size", 29}});
    { const FontWarmup warmup; }
    const std::size_t asked = FontMatchMemo::process_memo().searches();
    const QString text = QStringLiteral("2026 十二月");
    EXPECT_GT(QFontMetrics(QFont(QStringLiteral("Sans"), 23, QFont::Bold)).horizontalAdvance(text), 0);
    EXPECT_GT(QFontMetrics(QFont(QStringLiteral("幼圆"), 29, QFont::Bold)).horizontalAdvance(text), 0);
    EXPECT_EQ(FontMatchMemo::process_memo().searches(), asked);
    // A font the settings do not name is searched for here.
    EXPECT_GT(QFontMetrics(QFont(QStringLiteral("Sans"), 31)).horizontalAdvance(text), 0);
    EXPECT_GT(FontMatchMemo::process_memo().searches(), asked);
}

} // namespace
} // namespace brindle
