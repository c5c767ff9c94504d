#pragma once
// One price bar of the backtest, the unit every source returns. Only `date`
// and `close` are on every bar; the rest is absent where the producer did
// not set it. `date` holds the digits of the bar's time: YYYYMMDD for day,
// week and month bars, YYYYMMDDHHMM for online minute bars, YYYYMMDDHHMMSS
// for minute bars of the Tickvault server; its first 8 digits are the day.
//
// A run holds millions of these for its whole life, so a bar is one packed
// record of 104 bytes: the code belongs to the series (the list's owner
// names it), and an absent number is a NaN in its own slot instead of a
// flag word beside each field. Sources only ever store finite numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace brindle::bt {

// A number that may be absent, in the space of the number alone.
class BarNumber {
public:
    constexpr BarNumber() = default;
    constexpr BarNumber(std::nullopt_t) { }
    constexpr BarNumber(double value) : value_(value) { }
    BarNumber(const std::optional<double>& value) : value_(value ? *value : kAbsent) { }

    bool has_value() const { return !std::isnan(value_); }
    explicit operator bool() const { return has_value(); }
    double operator*() const { return value_; }
    double value() const { return value_; }
    double value_or(double fallback) const { return has_value() ? value_ : fallback; }
    std::optional<double> optional() const { return has_value() ? std::optional(value_) : std::nullopt; }
    operator std::optional<double>() const { return optional(); }
    void reset() { value_ = kAbsent; }

    bool operator==(const BarNumber& other) const { return has_value() ? value_ == other.value_ : !other.has_value(); }

private:
    static constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();
    double value_ = kAbsent;
};

struct BarRecord {
    std::int64_t date = 0;
    BarNumber open;
    BarNumber high;
    BarNumber low;
    double close = 0.0;
    BarNumber volume;
    BarNumber amount;
    BarNumber pct_chg;
    BarNumber pre_close;
    // Synthetic bars only.
    BarNumber turnover;
    BarNumber pb;
    BarNumber pe_ttm;
    bool volume_is_integer = true; // written as an integer when true

    bool operator==(const BarRecord&) const = default;
};

// Where bar lists keep their bars, and the run's other lists that grow with
// its bars or trades (the grid timeline, the trade lists). A list of 64 KiB
// or more gets pages of its own, mapped when it is made and unmapped when it
// goes, so what a run used returns to the system the moment it is dropped,
// whichever of the fetch or variant threads made it; smaller lists use the
// ordinary heap.
void* allocate_bar_storage(std::size_t bytes);
void free_bar_storage(void* storage, std::size_t bytes) noexcept;

template <class T> struct BarStorage {
    using value_type = T;
    BarStorage() = default;
    template <class U> BarStorage(const BarStorage<U>&) noexcept { }
    T* allocate(std::size_t n) { return static_cast<T*>(allocate_bar_storage(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { free_bar_storage(p, n * sizeof(T)); }
    template <class U> bool operator==(const BarStorage<U>&) const noexcept { return true; }
};

using BarList = std::vector<BarRecord, BarStorage<BarRecord>>;
using SharedBars = std::shared_ptr<const BarList>;

// The bar as a map with its keys in the order of the record above, led by
// "code" when one is given; absent fields are left out.
nlohmann::ordered_json bar_to_json(const BarRecord& bar, const std::string& code = {});

// A bar of an online source: prices to 3 places, amount = v * c (as passed)
// to 2 places, volume truncated, pct_chg against a previous close that is
// given and not zero (else 0.0, and pre_close is the rounded open).
BarRecord _mk_bar(std::int64_t date, double o, double h, double l, double c, double v,
                  std::optional<double> prev_close);

} // namespace brindle::bt
