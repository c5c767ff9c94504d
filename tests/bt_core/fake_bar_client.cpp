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

BarList FakeBarClient::get_one(const std::string& code, const std::string&, const std::string&,
                               const std::string& frequency, const std::optional<std::string>&, const BarFields&, bool)
{
    ++calls_;
    std::unique_lock lock(mutex_);
    const std::string keyed = code + "@" + frequency;
    fetches_.push_back(keyed);
    if (const auto it = after_.find(code); it != after_.end()) {
        const std::string earlier = it->second;
        served_cv_.wait_for(lock, std::chrono::seconds(10), [&] { return served_.count(earlier) > 0; });
    }
    served_.insert(code);
    served_cv_.notify_all();
    if (failing_.count(code))
        throw std::runtime_error("fake fetch failed");
    auto it = bars_.find(keyed);
    if (it == bars_.end())
        it = bars_.find(code);
    if (it == bars_.end() || it->second.empty())
        return {};
    const auto source = sources_.count(keyed) ? sources_.find(keyed) : sources_.find(code);
    last_source_ = source == sources_.end() ? "tickvault" : source->second;
    return it->second;
}

std::optional<std::string> FakeBarClient::last_source() const
{
    std::lock_guard lock(mutex_);
    return last_source_;
}

std::vector<std::string> FakeBarClient::fetches() const
{
    std::lock_guard lock(mutex_);
    return fetches_;
}

std::string FakeBarClient::fq() const
{
    std::lock_guard lock(mutex_);
    return fq_;
}

void FakeBarClient::set_fq(const std::string& fq)
{
    std::lock_guard lock(mutex_);
    fq_ = fq;
}

void FakeBarClient::reset_source_stats()
{
    std::lock_guard lock(mutex_);
    last_source_.reset();
}

} // namespace brindle::bt::test
