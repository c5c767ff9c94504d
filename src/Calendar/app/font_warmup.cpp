#include "Calendar/app/font_warmup.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

namespace brindle {
namespace {

// The window's default families (neither is installed on Linux, so each
// takes the fallback search) and the kinds of text it shows first: a
// height for every font, then Latin digits, Han characters and the emoji of
// the panel titles. Qt keys the fallback lists by family and script, not by
// size or weight, so one size covers them.
void fill_shared_font_tables()
{
    QFontDatabase::families();
    const QFont fonts[] = {QFont(QStringLiteral("Microsoft YaHei"), 10), QFont(QStringLiteral("幼圆"), 10)};
    for (const QFont& font : fonts)
        QFontMetrics(font).height();
    const QString sample = QStringLiteral("2026 十二月 农历冬月 📋⏰");
    for (const QFont& font : fonts)
        QFontMetrics(font).horizontalAdvance(sample);
}

} // namespace

FontWarmup::FontWarmup() : WarmupThread(fill_shared_font_tables) { }

} // namespace brindle
