#include "bt_core/series_primitives.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "bt_core/exact_numbers.h"

namespace brindle::bt {

namespace {

void require_window(int n)
{
    if (n < 1)
        throw std::invalid_argument("window length must be at least 1");
}

void require_partner(const Series& a, const Series& b)
{
    if (b.size() < a.size())
        throw std::out_of_range("crossing series of unequal length");
}

} // namespace

Series _ema(const Series& values, int n)
{
    if (values.empty())
        return {};
    const double k = 2.0 / (n + 1);
    Series out(values.size());
    out[0] = values[0];
    for (std::size_t i = 1; i < values.size(); ++i)
        out[i] = out[i - 1] + k * (values[i] - out[i - 1]);
    return out;
}

Series _sma_series(const Series& values, int n)
{
    require_window(n);
    Series out(values.size());
    double s = 0.0;
    const std::size_t window = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < values.size(); ++i) {
        s += values[i];
        if (i >= window)
            s -= values[i - window];
        out[i] = s / static_cast<double>(std::min(i + 1, window));
    }
    return out;
}

Series _std_window(const Series& values, int n)
{
    require_window(n);
    Series out(values.size());
    const std::size_t window = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t lo = i + 1 > window ? i + 1 - window : 0;
        const double count = static_cast<double>(i - lo + 1);
        NeumaierSum sum;
        for (std::size_t j = lo; j <= i; ++j)
            sum.add(values[j]);
        const double mean = sum.total() / count;
        NeumaierSum squares;
        for (std::size_t j = lo; j <= i; ++j)
            squares.add((values[j] - mean) * (values[j] - mean));
        out[i] = std::sqrt(squares.total() / count);
    }
    return out;
}

Signals _cross_up(const Series& a, const Series& b)
{
    require_partner(a, b);
    Signals out(a.size(), 0);
    for (std::size_t i = 1; i < a.size(); ++i)
        if (a[i - 1] <= b[i - 1] && a[i] > b[i])
            out[i] = 1;
    return out;
}

Signals _cross_down(const Series& a, const Series& b)
{
    require_partner(a, b);
    Signals out(a.size(), 0);
    for (std::size_t i = 1; i < a.size(); ++i)
        if (a[i - 1] >= b[i - 1] && a[i] < b[i])
            out[i] = 1;
    return out;
}

} // namespace brindle::bt
