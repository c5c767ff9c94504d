#include "bt_core/synthetic_series.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <random>

#include "bt_core/stock_codes.h"
#include "bt_core/synthetic_bar.h"

namespace brindle::bt {
namespace synthetic_series_detail {

using std::chrono::sys_days;

std::optional<sys_days> read_day(const std::string& value)
{
    if (value.size() < 8)
        return std::nullopt;
    const std::string head = value.substr(0, 8);
    if (!std::all_of(head.begin(), head.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(std::stoi(head.substr(0, 4))),
                                          std::chrono::month(unsigned(std::stoi(head.substr(4, 2)))),
                                          std::chrono::day(unsigned(std::stoi(head.substr(6, 2))))};
    if (!ymd.ok())
        return std::nullopt;
    return sys_days(ymd);
}

sys_days local_today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return sys_days(std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                                std::chrono::month(unsigned(local.tm_mon + 1)),
                                                std::chrono::day(unsigned(local.tm_mday))});
}

bool is_weekday(sys_days day)
{
    const unsigned wd = std::chrono::weekday(day).c_encoding();
    return wd >= 1 && wd <= 5;
}

std::string day_text(sys_days day)
{
    const std::chrono::year_month_day ymd(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return text;
}

} // namespace synthetic_series_detail

BarList _synthetic(const std::string& code, const std::string& frequency, int n, const std::string& seed,
                   const std::string& start, const std::string& end)
{
    using namespace synthetic_series_detail;
    const int f = freq_minutes(frequency);
    if (f == 0 && _is_minute_token(frequency))
        return {};

    const sys_days today = local_today();
    sys_days end_day = read_day(end).value_or(today);
    end_day = std::min(end_day, today);
    std::optional<sys_days> start_day = read_day(start);
    if (start_day && *start_day > end_day)
        start_day = end_day;

    long long need = static_cast<long long>(n * 1.4) + 30;
    if (start_day)
        need = std::max<long long>(need, (end_day - *start_day).count() + 40);
    std::vector<sys_days> days;
    sys_days day = end_day;
    for (long long step = 0; static_cast<long long>(days.size()) < need && step < need * 2 + 60; ++step) {
        if (is_weekday(day))
            days.push_back(day);
        day -= std::chrono::days(1);
    }
    std::reverse(days.begin(), days.end());

    // The low 32 bits of the text's hash: the same text gives the same walk
    // throughout one run of the program.
    std::mt19937 generator(
        static_cast<std::uint32_t>(std::hash<std::string>{}((seed.empty() ? code : seed) + frequency) & 4294967295ULL));
    const UniformDraw draw = [&generator] { return generator() / 4294967296.0; };
    double price = 10.0 + draw() * 90;

    BarList bars;
    const int slots_per_day = f > 0 ? 240 / f + 1 : 1;
    for (const sys_days d : days) {
        if (start_day && d < *start_day)
            continue;
        const std::string text = day_text(d);
        for (int slot = 0; slot < slots_per_day; ++slot) {
            bars.push_back(_synth_bar(text, "", draw, price));
            price = bars.back().close;
        }
    }
    if (!start_day && n >= 0 && bars.size() > static_cast<std::size_t>(n))
        bars.erase(bars.begin(), bars.end() - n);
    return bars;
}

} // namespace brindle::bt
