#include "bt_core/fake_bar_client.h"

#include <condition_variable>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "bt_core/answer_rows.h"

namespace brindle::bt::test {

FakeBarClient::FakeBarClient(const nlohmann::ordered_json& fixture)
{
    for (auto it = fixture.begin(); it != fixture.end(); ++it)
        bars_[it.key()] = _normalize_json_rows(it.value());
}

BarList FakeBarClient::get_one(const std::string& code, const std::string&, const std::string&, const std::string&,
                               const std::optional<std::string>&, bool)
{
    ++calls_;
    std::unique_lock lock(mutex_);
    if (const auto it = after_.find(code); it != after_.end()) {
        const std::string earlier = it->second;
        served_cv_.wait_for(lock, std::chrono::seconds(10), [&] { return served_.count(earlier) > 0; });
    }
    served_.insert(code);
    served_cv_.notify_all();
    if (failing_.count(code))
        throw std::runtime_error("fake fetch failed");
    const auto it = bars_.find(code);
    if (it == bars_.end())
        return {};
    last_source_ = "tickvault";
    return it->second;
}

std::optional<std::string> FakeBarClient::last_source() const
{
    std::lock_guard lock(mutex_);
    return last_source_;
}

void FakeBarClient::reset_source_stats()
{
    std::lock_guard lock(mutex_);
    last_source_.reset();
}

}  // namespace brindle::bt::test
