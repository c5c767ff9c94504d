#pragma once
// Where a fill-handle drag goes: from the selection's bounding box and the
// cell under the pointer at the end, the direction, the target rectangle
// and the target rows or columns from the block outwards. Pure functions.
#include <optional>
#include <vector>

namespace brindle {

// Bounding box of a selection, both ends included.
struct SelectionBounds {
    int rmin = 0;
    int rmax = 0;
    int cmin = 0;
    int cmax = 0;
    bool operator==(const SelectionBounds&) const = default;
};

enum class FillDirection { Down, Up, Right, Left };

struct FillTarget {
    FillDirection direction = FillDirection::Down;
    int r0 = 0;
    int r1 = 0;
    int c0 = 0;
    int c1 = 0;
    int amount = 0;
    bool forward = true;
    bool operator==(const FillTarget&) const = default;
};

// The largest outward overshoot decides (ties: down, up, right, left); a
// missing row or column counts as no overshoot on that axis; none when the
// drag ends on the block.
std::optional<FillTarget> _fm_fill_target_range(const SelectionBounds& bounds, std::optional<int> trow,
                                                std::optional<int> tcol);

// Target rows ("down", "up") or columns ("right", "left"), nearest first.
std::vector<int> _fm_target_axis(FillDirection direction, const SelectionBounds& bounds, std::optional<int> trow,
                                 std::optional<int> tcol);

} // namespace brindle
