#include "schedule_mode/width_budget.h"

#include "schedule_mode/settings_table_layout.h"

#include <algorithm>
#include <cmath>

namespace brindle::schedule_mode {

namespace width_budget_detail {

// A laid-out table's viewport is at least this wide; below it the dialog's
// own width stands in.
constexpr int kLaidOutViewport = 600;
constexpr int kViewportFrame = 2;
constexpr int kFallbackDialogWidth = 1400;
constexpr int kDialogAllowance = 18 + 16 + 8;
constexpr int kLastPixelSteps = 400;

} // namespace width_budget_detail

ColumnWidths apply_width_budget(const WidthBudgetInput& in)
{
    ColumnWidths out = in.want;
    if (out.empty() || in.avail <= 0)
        return out;
    std::vector<int> floor_of;
    floor_of.reserve(out.size());
    long long floor_sum = 0;
    long long want_sum = 0;
    for (const auto& [col, want] : out) {
        const auto own = in.floors.find(col);
        const int bound = std::max(in.floor_width, own == in.floors.end() ? in.floor_width : own->second);
        floor_of.push_back(std::min(want, bound));
        floor_sum += floor_of.back();
        want_sum += want;
    }
    if (in.fixed_total + floor_sum > in.avail) {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i].second = floor_of[i];
        return out;
    }
    const long long need = in.fixed_total + want_sum;
    if (need <= in.avail)
        return out;
    long long deficit = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
        deficit += std::max(0, out[i].second - floor_of[i]);
    if (deficit > 0) {
        const double ratio = std::min(1.0, double(need - in.avail) / double(deficit));
        for (std::size_t i = 0; i < out.size(); ++i) {
            const int extra = std::max(0, out[i].second - floor_of[i]);
            // std::rint rounds halves to the even neighbour.
            const int width = int(std::rint(out[i].second - extra * ratio));
            out[i].second = std::max(floor_of[i], width);
        }
    }
    for (int step = 0; step < width_budget_detail::kLastPixelSteps; ++step) {
        long long total = in.fixed_total;
        std::size_t widest = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            total += out[i].second;
            if (out[i].second > out[widest].second)
                widest = i;
        }
        if (total <= in.avail || out[widest].second <= floor_of[widest])
            break;
        --out[widest].second;
    }
    return out;
}

int budget_width(int viewport_width, int dialog_width)
{
    using namespace width_budget_detail;
    if (viewport_width >= kLaidOutViewport)
        return std::max(AUTO_COL_MIN * 4, viewport_width - kViewportFrame);
    const int width = dialog_width > 0 ? dialog_width : kFallbackDialogWidth;
    return std::max(AUTO_COL_MIN * 4, width - kDialogAllowance);
}

} // namespace brindle::schedule_mode
