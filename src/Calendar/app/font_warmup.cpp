#include "Calendar/app/font_warmup.h"

#include "platform/font_match_memo.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

namespace brindle {
namespace font_warmup {

// The window's default families (neither is installed on Linux, so each
// takes the fallback search) and the kinds of text it shows first: a
// height for every font, then Latin digits, Han characters and the emoji of
// the panel titles. Qt keys the fallback lists by family and script, not by
// size or weight, so one size covers them.
//
// The engines of the settings' own fonts are left to the main thread: made
// here as well, they held Qt's font lock while the main thread waited for it
// to make the same fonts' engines, and the first frame came later.
void fill_shared_font_tables()
{
    // The program's own fontconfig searches, which keep every answer for the
    // engines the main thread makes next, live beside the memo: naming it
    // links them into the program whatever the linker.
    FontMatchMemo::process_memo();
    QFontDatabase::families();
    const QFont fonts[] = {QFont(QStringLiteral("Microsoft YaHei"), 10), QFont(QStringLiteral("幼圆"), 10)};
    for (const QFont& font : fonts)
        QFontMetrics(font).height();
    const QString sample = QStringLiteral("2026 十二月 农历冬月 📋⏰");
    for (const QFont& font : fonts)
        QFontMetrics(font).horizontalAdvance(sample);
}

} // namespace font_warmup

FontWarmup::FontWarmup()
    : WarmupThread(font_warmup::fill_shared_font_tables)
{
}

} // namespace brindle
