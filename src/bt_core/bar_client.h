#pragma once
// What the engine, the backtest page and the minute-bar popup ask of a bar
// data client. The Tickvault client implements it; tests use an in-memory
// fake. get_one may run on several threads at once; the flags are read and
// written between runs.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bt_core/bar_record.h"

namespace brindle::bt {

using BarFields = std::optional<std::vector<std::string>>;

// One row of a run's data-source list.
struct SourceBreakdownRow {
    std::string level;  // "日线", "1分钟", ...
    std::string source; // display name, e.g. "tickvault(本地)", "模拟(合成)"
    std::string start;  // YYYYMMDD, may be empty
    std::string end;
    int codes = 0; // distinct codes in the row
};

// A wait on the data server while a request to it is out.
struct ServerWait {
    std::string server; // its base address
    double seconds = 0; // waited without a usable answer
};

class BarClient {
public:
    virtual ~BarClient() = default;

    // Fresh copies of one code's bars for start..end (YYYYMMDD texts, empty
    // for open) at a frequency such as "1d", "1m", "5m"; nullopt `fq` means
    // the client's preference. `fields` names the columns a caller reads;
    // bars come whole whatever it says, and it is no part of any cache key.
    // Empty when there are none; never throws for missing data.
    virtual BarList get_one(const std::string& code, const std::string& start, const std::string& end,
                            const std::string& frequency, const std::optional<std::string>& fq = std::nullopt,
                            const BarFields& fields = std::nullopt, bool log_usage = true) = 0;
    // "tickvault", "online" or "synthetic"; nullopt before any bars.
    virtual std::optional<std::string> last_source() const = 0;

    virtual bool synthetic_fallback() const = 0;
    virtual void set_synthetic_fallback(bool on) = 0;
    virtual bool online_fallback() const = 0;
    virtual void set_online_fallback(bool on) = 0;
    virtual bool force_minute() const = 0;
    virtual void set_force_minute(bool on) = 0;
    virtual bool prefer_tickvault() const = 0;
    virtual std::string source_tag() const = 0;

    virtual void set_fq(const std::string& fq) = 0;
    // A new run: counters, source log and the memory cache emptied.
    virtual void reset_source_stats() = 0;
    // nullopt host keeps the address; nullopt tag keeps the tag.
    virtual void set_base(const std::optional<std::string>& host, std::optional<int> port,
                          const std::optional<std::string>& source_tag = std::nullopt) = 0;
    // (true, "") or (false, the cause in the user's words, "无法连接服务器（连接被拒绝）");
    // never throws.
    virtual std::pair<bool, std::string> check_reachable(double timeout = 4.0) = 0;
    virtual std::vector<SourceBreakdownRow> source_breakdown() const = 0;
    // Why the run's latest failed read found no bars, in the user's words
    // ("连接服务器超时", "回复数据过大，已停止接收"); nullopt when none failed.
    virtual std::optional<std::string> last_fetch_cause() const { return std::nullopt; }
    // While a request to the data server is out, which server and how long
    // it has kept the client waiting; nullopt otherwise. Safe from any
    // thread while a run fetches.
    virtual std::optional<ServerWait> server_wait() const { return std::nullopt; }
    // A run's stop test, read by requests in flight so that a stopped run
    // does not wait for the rest of a long fetch; empty clears it. A client
    // whose requests are short may ignore it.
    virtual void set_stop_test(std::function<bool()> stop) { (void)stop; }
    // Enters into the source log what the last get_one with these
    // arguments and log_usage false answered, when the caller keeps those
    // bars after all (the level probe's fetch becoming the run's).
    virtual void log_kept_usage(const std::string& code, const std::string& start, const std::string& end,
                                const std::string& frequency, const std::optional<std::string>& fq = std::nullopt)
    {
        (void)code, (void)start, (void)end, (void)frequency, (void)fq;
    }
};

} // namespace brindle::bt
