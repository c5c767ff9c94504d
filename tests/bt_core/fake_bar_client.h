#pragma once
// An in-memory bar client for engine tests, fed from a JSON fixture
// {"<code>": [bar objects...]}: a plain code serves every frequency, a key
// "<code>@<freq>" only that frequency (and comes first). Codes can be made
// to fail or to finish late, so that completion order can be turned around,
// and a key can be served as another source ("synthetic", "online").
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/bar_client.h"

namespace brindle::bt::test {

class FakeBarClient : public BarClient {
public:
    explicit FakeBarClient(const nlohmann::ordered_json& fixture);

    // get_one of `code` throws.
    void fail_code(const std::string& code) { failing_.insert(code); }
    // get_one of `code` waits for the codes listed before it to be served.
    void finish_after(const std::string& code, const std::string& earlier) { after_[code] = earlier; }
    int calls() const { return calls_.load(); }
    // "<code>@<freq>" or "<code>" answered as `source`.
    void serve_as(const std::string& key, const std::string& source) { sources_[key] = source; }
    void set_prefer_tickvault(bool on) { prefer_tickvault_ = on; }
    // Every get_one as "<code>@<freq>", in call order.
    std::vector<std::string> fetches() const;
    std::string fq() const;

    BarList get_one(const std::string& code, const std::string& start, const std::string& end,
                    const std::string& frequency, const std::optional<std::string>& fq = std::nullopt,
                    const BarFields& fields = std::nullopt, bool log_usage = true) override;
    std::optional<std::string> last_source() const override;
    bool synthetic_fallback() const override { return synthetic_; }
    void set_synthetic_fallback(bool on) override { synthetic_ = on; }
    bool online_fallback() const override { return online_; }
    void set_online_fallback(bool on) override { online_ = on; }
    bool force_minute() const override { return force_minute_; }
    void set_force_minute(bool on) override { force_minute_ = on; }
    bool prefer_tickvault() const override { return prefer_tickvault_; }
    std::string source_tag() const override { return "fake"; }
    void set_fq(const std::string& fq) override;
    void reset_source_stats() override;
    void set_base(const std::optional<std::string>&, std::optional<int>, const std::optional<std::string>&) override { }
    std::pair<bool, std::string> check_reachable(double) override { return {true, {}}; }
    std::vector<SourceBreakdownRow> source_breakdown() const override { return {}; }

private:
    std::map<std::string, BarList> bars_;
    std::set<std::string> failing_;
    std::map<std::string, std::string> sources_;
    std::vector<std::string> fetches_;
    bool prefer_tickvault_ = false;
    std::map<std::string, std::string> after_;
    mutable std::mutex mutex_;
    std::condition_variable served_cv_;
    std::set<std::string> served_;
    std::optional<std::string> last_source_;
    std::atomic<int> calls_{0};
    std::atomic<bool> synthetic_{true};
    std::atomic<bool> online_{true};
    std::atomic<bool> force_minute_{false};
    std::string fq_ = "qfq";
};

} // namespace brindle::bt::test
