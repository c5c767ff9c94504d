#include "file_extract/fm_fill_geometry.h"

namespace brindle {

std::optional<FillTarget> _fm_fill_target_range(const SelectionBounds& b, std::optional<int> trow_in,
                                                std::optional<int> tcol_in)
{
    const int trow = trow_in.value_or(b.rmax);
    const int tcol = tcol_in.value_or(b.cmax);
    const int overshoot[4] = {trow - b.rmax, b.rmin - trow, tcol - b.cmax, b.cmin - tcol};
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (overshoot[i] > overshoot[best])
            best = i;
    if (overshoot[best] <= 0)
        return std::nullopt;
    FillTarget t;
    t.direction = static_cast<FillDirection>(best);
    t.amount = overshoot[best];
    switch (t.direction) {
    case FillDirection::Down:
        t = {t.direction, b.rmax + 1, trow, b.cmin, b.cmax, t.amount, true};
        break;
    case FillDirection::Up:
        t = {t.direction, trow, b.rmin - 1, b.cmin, b.cmax, t.amount, false};
        break;
    case FillDirection::Right:
        t = {t.direction, b.rmin, b.rmax, b.cmax + 1, tcol, t.amount, true};
        break;
    case FillDirection::Left:
        t = {t.direction, b.rmin, b.rmax, tcol, b.cmin - 1, t.amount, false};
        break;
    }
    return t;
}

std::vector<int> _fm_target_axis(FillDirection direction, const SelectionBounds& b, std::optional<int> trow_in,
                                 std::optional<int> tcol_in)
{
    const int trow = trow_in.value_or(b.rmax);
    const int tcol = tcol_in.value_or(b.cmax);
    std::vector<int> out;
    switch (direction) {
    case FillDirection::Down:
        for (int r = b.rmax + 1; r <= trow; ++r)
            out.push_back(r);
        break;
    case FillDirection::Up:
        for (int r = b.rmin - 1; r >= trow; --r)
            out.push_back(r);
        break;
    case FillDirection::Right:
        for (int c = b.cmax + 1; c <= tcol; ++c)
            out.push_back(c);
        break;
    case FillDirection::Left:
        for (int c = b.cmin - 1; c >= tcol; --c)
            out.push_back(c);
        break;
    }
    return out;
}

} // namespace brindle
