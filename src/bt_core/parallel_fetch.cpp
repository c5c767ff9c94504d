#include "bt_core/parallel_fetch.h"

#include <algorithm>
#include <map>

#include "bt_core/fetch_pool.h"

namespace brindle::bt {

BarList sorted_unique_bars(BarList bars)
{
    // Sources hand their bars sorted as a rule; the check spares the sort's
    // buffer of half the list.
    const auto earlier = [](const BarRecord& a, const BarRecord& b) { return a.date < b.date; };
    if (!std::is_sorted(bars.begin(), bars.end(), earlier))
        std::stable_sort(bars.begin(), bars.end(), earlier);
    bars.erase(
        std::unique(bars.begin(), bars.end(), [](const BarRecord& a, const BarRecord& b) { return a.date == b.date; }),
        bars.end());
    return bars;
}

CodeBars _all_strategy_bars(BarClient& client, const std::vector<std::string>& codes, const std::string& freq,
                            const std::string& start, const std::string& end, const std::optional<std::string>& fq,
                            const StopTest& should_stop, const FetchProgress& on_code_done)
{
    // A code listed twice is fetched once.
    std::vector<std::string> distinct;
    for (const std::string& code : codes)
        if (std::find(distinct.begin(), distinct.end(), code) == distinct.end())
            distinct.push_back(code);

    std::vector<SharedBars> results(distinct.size());
    {
        FetchGroup<SharedBars> group;
        for (const std::string& code : distinct)
            group.submit([&client, code, &freq, &start, &end, &fq] {
                return std::make_shared<const BarList>(sorted_unique_bars(client.get_one(code, start, end, freq, fq)));
            });
        std::size_t finished = 0;
        std::size_t fetched = 0;
        while (auto done = group.next_done()) {
            if (done->value && *done->value && !(*done->value)->empty()) {
                results[done->index] = *done->value;
                ++fetched;
            }
            if (on_code_done)
                on_code_done(fetched, ++finished, distinct.size());
            if (should_stop && should_stop())
                group.cancel_queued();
        }
    }

    CodeBars bars;
    for (std::size_t i = 0; i < distinct.size(); ++i)
        if (results[i])
            bars.emplace_back(distinct[i], results[i]);
    return bars;
}

} // namespace brindle::bt
