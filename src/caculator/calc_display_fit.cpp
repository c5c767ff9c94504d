#include "caculator/calc_display_fit.h"

#include <algorithm>

namespace brindle {

int calc_display_point_size(int current_pt, int available_w, int text_w)
{
    if (text_w <= 0)
        text_w = 1;
    if (text_w > available_w && current_pt > kCalcDisplayMinPt)
        return std::max(kCalcDisplayMinPt, int(double(current_pt) * available_w / text_w * 0.98));
    if (text_w < available_w * 0.9 && current_pt < kCalcDisplayBasePt)
        return kCalcDisplayBasePt;
    return current_pt;
}

} // namespace brindle
