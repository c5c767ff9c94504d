#include "Calendar/app/font_warmup.h"

#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"
#include "platform/font_engine_questions.h"
#include "platform/font_match_memo.h"
#include "platform/prepared_font_faces.h"
#include "uiset/setting_values.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

#include <cmath>
#include <vector>

namespace brindle {
namespace font_warmup {

// The text roles the first window shows, in the order it first measures
// them (the title bar, the day cells, the panels and bars, the day names and
// the day marks).
const char* const kFirstWindowRoles[] = {"title", "current_month", "other_month", "festival", "task",
                                         "right", "status",        "toolbar",     "week",     "mark"};

// The pixel size Qt gives a font of `points` points at `dpi`.
int pixel_size(int points, int dpi)
{
    return int(std::lround(std::floor((points * dpi * 100.0 + 36.0) / 72.0) / 100.0));
}

// The sizes and weights of the first window's text roles as the settings
// file names them, read loosely: a value the window would not use either only
// makes this ask about another size.
std::vector<FontVariant> first_window_variants(int dpi)
{
    const Json loaded = load_json(CONFIG_FILE(), Json::object());
    const Json stored = loaded.is_object() ? loaded : Json::object();
    const auto pick = [&stored](const std::string& key, bool (*usable)(const Json&)) {
        const auto it = stored.find(key);
        return it != stored.end() && usable(*it) ? *it : Config::default_table().at(key);
    };
    std::vector<FontVariant> variants;
    for (const std::string role : kFirstWindowRoles) {
        const Json size = pick(role + "_font_size", [](const Json& v) { return v.is_number_integer() && v.get<int>() > 0; });
        const Json weight = pick(role + "_font_weight", [](const Json& v) { return v.is_string(); });
        const FontVariant variant{pixel_size(size.get<int>(), dpi),
                                  is_bold_weight(weight) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, FC_SLANT_ROMAN};
        if (std::find(variants.begin(), variants.end(), variant) == variants.end())
            variants.push_back(variant);
    }
    return variants;
}

// The window's default families (neither is installed on Linux, so each
// takes the fallback search) and the kinds of text it shows first: a
// height for every font, then Latin digits, Han characters and the emoji of
// the panel titles. Qt keys the fallback lists by family and script, not by
// size or weight, so one size covers them.
//
// The engines of the settings' own fonts are left to the main thread: made
// here as well, they held Qt's font lock while the main thread waited for it
// to make the same fonts' engines, and the first frame came later. Only
// fontconfig's and FreeType's parts of making them are done here, for every
// family the default fonts' engines were made of, which take no lock of Qt's.
void fill_shared_font_tables(int dpi)
{
    // The program's own fontconfig searches, which keep every answer for the
    // engines the main thread makes next, live beside the memo: naming it
    // links them into the program whatever the linker.
    FontMatchMemo::process_memo();
    QFontDatabase::families();
    std::vector<FontVariant> variants;
    try {
        variants = first_window_variants(dpi);
    } catch (const std::exception&) {
        // An unreadable settings file leaves the questions to the main thread.
    }
    // Every face this thread's engines open is opened once more for the
    // window's thread, which takes it instead of opening it itself.
    PreparedFontFaces& faces = PreparedFontFaces::process_faces();
    PreparedFontFaces::note_faces_opened_on_this_thread();
    const QFont fonts[] = {QFont(QStringLiteral("Microsoft YaHei"), 10), QFont(QStringLiteral("幼圆"), 10)};
    for (const QFont& font : fonts)
        QFontMetrics(font).height();
    faces.prepare_noted();
    // The Latin family's engines come first in the window: their questions
    // are asked as soon as that family is known, the fallbacks' after the
    // sample has found them (what was asked already is answered at once).
    ask_engine_questions_for(variants);
    const QString sample = QStringLiteral("2026 十二月 农历冬月 📋⏰");
    for (const QFont& font : fonts)
        QFontMetrics(font).horizontalAdvance(sample);
    faces.prepare_noted();
    // And the faces of the settings' fonts, such as their bold ones.
    for (const FontMatchMemo::EngineFace& face : ask_engine_questions_for(variants))
        faces.prepare(face.file, face.index);
}

} // namespace font_warmup

FontWarmup::FontWarmup(int dpi)
    : WarmupThread([dpi] { font_warmup::fill_shared_font_tables(dpi); })
{
}

} // namespace brindle
