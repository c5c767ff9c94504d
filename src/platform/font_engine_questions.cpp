#include "platform/font_engine_questions.h"

#include <algorithm>
#include <cstdlib>

namespace brindle {

namespace {

struct Candidate {
    FontMatchMemo::EngineFace face;
    int distance = 0;
    bool normal_width = false;
};

bool better(const Candidate& a, const std::optional<Candidate>& best)
{
    if (!best)
        return true;
    if (a.distance != best->distance)
        return a.distance < best->distance;
    return a.normal_width && !best->normal_width;
}

} // namespace

std::optional<FontMatchMemo::EngineFace> face_of_family(const std::string& family, int weight, int slant)
{
    std::optional<Candidate> best;
    for (const FcSetName set_name : {FcSetSystem, FcSetApplication}) {
        const FcFontSet* set = FcConfigGetFonts(nullptr, set_name);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* name = nullptr;
            FcChar8* file = nullptr;
            int index = 0, font_weight = 0, font_slant = 0, width = FC_WIDTH_NORMAL;
            FcBool variable = FcFalse;
            if (FcPatternGetString(font, FC_FAMILY, 0, &name) != FcResultMatch
                || family != reinterpret_cast<const char*>(name)
                || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch
                || FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch
                || FcPatternGetInteger(font, FC_WEIGHT, 0, &font_weight) != FcResultMatch
                || FcPatternGetInteger(font, FC_SLANT, 0, &font_slant) != FcResultMatch || font_slant != slant)
                continue;
            if (FcPatternGetBool(font, FC_VARIABLE, 0, &variable) == FcResultMatch && variable)
                continue;
            FcPatternGetInteger(font, FC_WIDTH, 0, &width);
            Candidate c{{family, reinterpret_cast<const char*>(file), index}, std::abs(font_weight - weight),
                        width == FC_WIDTH_NORMAL};
            if (better(c, best))
                best = std::move(c);
        }
    }
    if (!best)
        return std::nullopt;
    return best->face;
}

void ask_engine_questions(const FontMatchMemo::EngineFace& face, int pixel_size)
{
    // Built as Qt builds it: family, file and face index, then the size.
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return;
    FcValue value;
    value.type = FcTypeString;
    value.u.s = reinterpret_cast<const FcChar8*>(face.family.c_str());
    FcPatternAdd(pattern, FC_FAMILY, value, FcTrue);
    value.u.s = reinterpret_cast<const FcChar8*>(face.file.c_str());
    FcPatternAdd(pattern, FC_FILE, value, FcTrue);
    value.type = FcTypeInteger;
    value.u.i = face.index;
    FcPatternAdd(pattern, FC_INDEX, value, FcTrue);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixel_size);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result))
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
}

std::vector<FontMatchMemo::EngineFace> ask_engine_questions_for(const std::vector<FontVariant>& variants)
{
    std::vector<std::string> families;
    for (const FontMatchMemo::EngineFace& face : FontMatchMemo::process_memo().engine_faces())
        if (std::find(families.begin(), families.end(), face.family) == families.end())
            families.push_back(face.family);
    std::vector<FontMatchMemo::EngineFace> asked;
    for (const FontVariant& variant : variants) {
        for (const std::string& family : families) {
            const auto face = face_of_family(family, variant.weight, variant.slant);
            if (!face)
                continue;
            ask_engine_questions(*face, variant.pixel_size);
            if (std::find(asked.begin(), asked.end(), *face) == asked.end())
                asked.push_back(*face);
        }
    }
    return asked;
}

} // namespace brindle
