#include "bt_core/bar_record.h"

#include <cmath>
#include <new>

#include <sys/mman.h>

#include <nlohmann/json.hpp>

#include "bt_core/exact_numbers.h"

namespace brindle::bt {

namespace {

constexpr std::size_t kOwnPages = 64 * 1024;

} // namespace

void* allocate_bar_storage(std::size_t bytes)
{
    if (bytes < kOwnPages)
        return ::operator new(bytes);
    void* storage = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (storage == MAP_FAILED)
        throw std::bad_alloc();
    return storage;
}

void free_bar_storage(void* storage, std::size_t bytes) noexcept
{
    if (bytes < kOwnPages)
        ::operator delete(storage);
    else
        munmap(storage, bytes);
}

nlohmann::ordered_json bar_to_json(const BarRecord& bar, const std::string& code)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    const auto put = [&out](const char* key, const BarNumber& value) {
        if (value)
            out[key] = *value;
    };
    if (!code.empty())
        out["code"] = code;
    out["date"] = bar.date;
    put("open", bar.open);
    put("high", bar.high);
    put("low", bar.low);
    out["close"] = bar.close;
    if (bar.volume) {
        if (bar.volume_is_integer && std::fabs(*bar.volume) < 9.0e15)
            out["volume"] = static_cast<std::int64_t>(*bar.volume);
        else
            out["volume"] = *bar.volume;
    }
    put("amount", bar.amount);
    put("pct_chg", bar.pct_chg);
    put("pre_close", bar.pre_close);
    put("turnover", bar.turnover);
    put("pb", bar.pb);
    put("pe_ttm", bar.pe_ttm);
    return out;
}

BarRecord _mk_bar(std::int64_t date, double o, double h, double l, double c, double v, std::optional<double> prev_close)
{
    BarRecord bar;
    bar.date = date;
    bar.open = round_half_even(o, 3);
    bar.high = round_half_even(h, 3);
    bar.low = round_half_even(l, 3);
    bar.close = round_half_even(c, 3);
    bar.volume = std::isfinite(v) ? std::trunc(v) : 0.0;
    bar.amount = round_half_even(v * c, 2);
    if (prev_close && *prev_close != 0.0) {
        bar.pct_chg = round_half_even((c / *prev_close - 1.0) * 100.0, 2);
        bar.pre_close = round_half_even(*prev_close, 3);
    } else {
        bar.pct_chg = 0.0;
        bar.pre_close = round_half_even(o, 3);
    }
    return bar;
}

} // namespace brindle::bt
