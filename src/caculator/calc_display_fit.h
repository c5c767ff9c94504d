#pragma once
// The display font rule of the calculator: shrink in proportion (2 % margin,
// never below 8 pt) while the text overflows, return to 14 pt in one step
// once the text is below 90 % of the available width, else keep the size.
namespace brindle {

inline constexpr int kCalcDisplayBasePt = 14;
inline constexpr int kCalcDisplayMinPt = 8;

int calc_display_point_size(int current_pt, int available_w, int text_w);

} // namespace brindle
