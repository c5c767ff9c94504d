#include "Calendar/app/font_warmup.h"

#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "platform/font_match_memo.h"
#include "uiset/setting_values.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QList>

namespace brindle {
namespace font_warmup {

// The text roles the first window shows (the day names, the day cells'
// lines, the title, the right panel, the status and tool bars).
const char* const kFirstWindowRoles[] = {"week",  "current_month", "other_month", "festival", "task",
                                         "title", "right",         "status",      "toolbar"};

// The role's font as the settings file names it, read loosely: a value the
// window would not use either only makes this warm another font.
QFont role_font(const Json& stored, const std::string& role)
{
    const auto pick = [&stored](const std::string& key, bool (*usable)(const Json&)) {
        const auto it = stored.find(key);
        return it != stored.end() && usable(*it) ? *it : Config::default_table().at(key);
    };
    const Json family = pick(role + "_font_family", [](const Json& v) {
        return v.is_string() && !v.get<std::string>().empty();
    });
    const Json size = pick(role + "_font_size", [](const Json& v) { return v.is_number_integer() && v.get<int>() > 0; });
    const Json weight = pick(role + "_font_weight", [](const Json& v) { return v.is_string(); });
    return QFont(QString::fromStdString(family.get<std::string>()), size.get<int>(),
                 is_bold_weight(weight) ? QFont::Bold : QFont::Normal);
}

QList<QFont> first_window_fonts()
{
    const Json stored = load_json(CONFIG_FILE(), Json::object());
    const Json settings = stored.is_object() ? stored : Json::object();
    QList<QFont> fonts;
    for (const char* role : kFirstWindowRoles) {
        const QFont font = role_font(settings, role);
        if (!fonts.contains(font))
            fonts.append(font);
    }
    return fonts;
}

// The window's default families (neither is installed on Linux, so each
// takes the fallback search) and the kinds of text it shows first: a
// height for every font, then Latin digits, Han characters and the emoji of
// the panel titles. Qt keys the fallback lists by family and script, not by
// size or weight, so one size covers them.
//
// Then the fonts of the first window's text roles: Qt makes font engines per
// thread, so the main thread makes these again, but fontconfig's answers for
// them are kept in the process memo and the main thread's searches find them.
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

    // One digit and one Han character make the engines of both runs of the
    // window's text, without shaping a line that only this thread would keep.
    for (const QFont& font : first_window_fonts()) {
        const QFontMetrics metrics(font);
        metrics.horizontalAdvance(QLatin1Char('2'));
        metrics.horizontalAdvance(QChar(0x5341));
    }
}

} // namespace font_warmup

FontWarmup::FontWarmup()
    : WarmupThread(font_warmup::fill_shared_font_tables)
{
}

} // namespace brindle
