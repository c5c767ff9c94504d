#include "market/market_columns.h"

#include <algorithm>
#include <vector>

namespace brindle {

std::map<int, int> market_column_widths(int vw, const std::array<bool, MARKET_COLUMNS>& visible,
                                        const std::array<int, MARKET_COLUMNS>& current)
{
    std::map<int, int> set;
    if (vw <= 0)
        return set;
    std::vector<int> fixed;
    std::vector<int> alloc;
    for (int c = 0; c < MARKET_COLUMNS; ++c) {
        if (!visible[c])
            continue;
        (c == 0 || c == 9 ? fixed : alloc).push_back(c);
    }
    if (alloc.empty())
        return set;
    const std::vector<int> flex = alloc;
    for (int c : fixed)
        set[c] = 30;
    const int rest = vw - 30 * static_cast<int>(fixed.size());
    if (rest <= 0)
        return set;
    int curve = 0;
    if (const auto it = std::find(alloc.begin(), alloc.end(), 2); it != alloc.end()) {
        curve = static_cast<int>(rest * 0.2);
        set[2] = curve;
        alloc.erase(it);
    }
    const int n = static_cast<int>(alloc.size());
    if (n > 0) {
        const int base = (rest - curve) / n;
        for (int i = 0; i < n; ++i)
            set[alloc[i]] = std::max(1, i + 1 < n ? base : base + (rest - curve - base * n));
    }
    int total = 0;
    for (int c = 0; c < MARKET_COLUMNS; ++c)
        if (visible[c])
            total += set.count(c) ? set[c] : current[c];
    const int diff = total - vw;
    if (diff > 0)
        set[flex.back()] = std::max(1, set[flex.back()] - diff - 1);
    return set;
}

} // namespace brindle
