#pragma once
// Qt asks fontconfig two questions for every font engine it makes: the
// substitution of a pattern naming the engine's family, file, face and pixel
// size, then the best font for the substituted pattern. Engines are made per
// thread and per size, the answers are the same for all (font_match_memo.h).
// Asked here ahead, on a warm-up thread, for the sizes and weights a window
// is about to use, they wait in the process memo for the thread that makes
// those engines; the questions take no lock of Qt's.
#include "platform/font_match_memo.h"

#include <optional>
#include <string>
#include <vector>

namespace brindle {

// A size and style of text, in fontconfig's terms (FC_WEIGHT_*, FC_SLANT_*).
struct FontVariant {
    int pixel_size = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    bool operator==(const FontVariant&) const = default;
};

// The face of `family` (its first name) with `slant` whose weight is nearest
// `weight`, of normal width where the family has one; none when the family
// has no such face.
std::optional<FontMatchMemo::EngineFace> face_of_family(const std::string& family, int weight, int slant);

// Asks the two questions Qt's engine set-up asks for `face` at `pixel_size`.
void ask_engine_questions(const FontMatchMemo::EngineFace& face, int pixel_size);

// For each family an engine has been made of so far, asks the questions of
// that family's face for every variant. Returns the faces asked about, each
// once, in the order first asked.
std::vector<FontMatchMemo::EngineFace> ask_engine_questions_for(const std::vector<FontVariant>& variants);

} // namespace brindle
