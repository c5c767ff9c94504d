#include "Calendar/app/column_fit.h"

#include <algorithm>
#include <numeric>

namespace brindle {

std::vector<int> fit_column_widths(const std::vector<int>& wanted, int available, int minimum)
{
    std::vector<int> out;
    const long long total =
        std::accumulate(wanted.begin(), wanted.end(), 0LL, [](long long sum, int w) { return sum + std::max(w, 0); });
    if (wanted.empty() || total <= 0 || available <= 0)
        return wanted;
    int given = 0;
    for (size_t i = 0; i < wanted.size(); ++i) {
        int width = 0;
        if (i + 1 < wanted.size())
            width = int(std::max(wanted[i], 0) * (long long)available / total);
        else
            width = available - given; // rounding leftovers go to the last column
        width = std::max(width, minimum);
        out.push_back(width);
        given += width;
    }
    return out;
}

} // namespace brindle
