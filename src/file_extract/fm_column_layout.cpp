#include "file_extract/fm_column_layout.h"

#include <algorithm>

namespace brindle {

FmColumnLayout::FmColumnLayout() : fixed_{{0, 240}, {1, 120}, {2, 150}, {3, 100}, {4, 100}} { }

void FmColumnLayout::restore(const Json& saved)
{
    if (saved.is_null() || saved.empty() || (saved.is_string() && saved.get<std::string>().empty()))
        return;
    if (saved.is_array()) {
        int i = 0;
        for (const Json& entry : saved) {
            if (entry.is_number_integer() && entry.get<long long>() > 0 && entry.get<long long>() <= INT32_MAX)
                fixed_[i] = static_cast<int>(entry.get<long long>());
            ++i;
        }
        user_sized_ = true;
        return;
    }
    // A text or a mapping walks without usable entries; a bare number cannot
    // be walked at all and leaves automatic mode.
    user_sized_ = saved.is_string() || saved.is_object();
}

int FmColumnLayout::width_of(int col) const
{
    const auto it = fixed_.find(col);
    return it == fixed_.end() ? kDefaultWidth : it->second;
}

std::vector<int> FmColumnLayout::widths_for(int header_width, int ncols)
{
    if (header_width <= 0 || ncols <= 0)
        return {};
    std::vector<int> out;
    for (int i = 0; i < ncols; ++i)
        out.push_back(width_of(i));
    if (user_sized_ || ncols < 2)
        return out;
    long long fixed_total = 0;
    for (int i = 2; i < ncols; ++i)
        fixed_total += width_of(i);
    const long long remaining = std::max<long long>(100, header_width - fixed_total);
    const int new0 = std::max(40, static_cast<int>(static_cast<double>(remaining) * kRatio));
    const int new1 = static_cast<int>(std::max<long long>(40, remaining - new0));
    fixed_[0] = out[0] = new0;
    fixed_[1] = out[1] = new1;
    return out;
}

void FmColumnLayout::user_resized(int col, int width)
{
    user_sized_ = true;
    fixed_[col] = width;
}

std::vector<int> FmColumnLayout::persisted(int ncols) const
{
    std::vector<int> out;
    for (int i = 0; i < ncols; ++i)
        out.push_back(width_of(i));
    return out;
}

} // namespace brindle
