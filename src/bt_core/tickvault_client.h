#pragma once
// The backtest engine's client of the Tickvault stock-data server.
//
// get_one answers a bar request from, in order: the client's memory cache,
// the server (daily table, or the one-minute table fetched in ten-day
// batches and merged to the asked period), the online source chain, and
// synthetic bars. It counts and logs which source served each request.
//
// Every server answer passes the disk cache (seven days, keyed by URL), and
// only answers that decode are stored there. The download token goes only
// to https servers or to this machine, never in the clear elsewhere.
//
// A server that keeps the client waiting kServerSilenceBound seconds in all
// without a usable answer (server_silence.h) has its requests in flight cut
// and is asked nothing more until the next run; the run's cause then names
// the server and the wait.
//
// One client is shared by the fetch threads of a run: get_one and the
// queries may run on many threads at once; the lock is never held across a
// request. set_base, set_fq and reset_source_stats are called while no
// request runs. Nothing here throws towards get_one's callers.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/bar_client.h"
#include "bt_core/server_silence.h"
#include "bt_core/source_statistics.h"

namespace brindle::bt {

class TickvaultClient : public BarClient {
public:
    // nullopt host and port take TICKVAULT_HOST and TICKVAULT_PORT; nullopt
    // prefer_tickvault reads TICKVAULT_PREFER_TICKVAULT ("0" switches off).
    explicit TickvaultClient(const std::optional<std::string>& host = std::nullopt,
                             std::optional<int> port = std::nullopt, double timeout = 12.0,
                             bool synthetic_fallback = true, bool online_fallback = true,
                             std::optional<bool> prefer_tickvault = std::nullopt);
    TickvaultClient(const TickvaultClient&) = delete;
    TickvaultClient& operator=(const TickvaultClient&) = delete;

    BarList get_one(const std::string& code, const std::string& start, const std::string& end,
                    const std::string& frequency, const std::optional<std::string>& fq = std::nullopt,
                    const BarFields& fields = std::nullopt, bool log_usage = true) override;

    std::optional<std::string> last_source() const override;
    bool synthetic_fallback() const override { return synthetic_fallback_; }
    void set_synthetic_fallback(bool on) override { synthetic_fallback_ = on; }
    bool online_fallback() const override { return online_fallback_; }
    void set_online_fallback(bool on) override { online_fallback_ = on; }
    bool force_minute() const override { return force_minute_; }
    void set_force_minute(bool on) override { force_minute_ = on; }
    bool prefer_tickvault() const override { return prefer_tickvault_; }
    std::string source_tag() const override;

    void set_fq(const std::string& fq) override;
    std::string fq_pref() const;
    void reset_source_stats() override;
    void set_base(const std::optional<std::string>& host, std::optional<int> port,
                  const std::optional<std::string>& source_tag = std::nullopt) override;
    std::pair<bool, std::string> check_reachable(double timeout = 4.0) override;
    // The host and port check_reachable connects to for a base URL: the
    // URL's own port, else the scheme's (443 for https, 80 otherwise).
    static std::pair<std::string, int> reachability_target(const std::string& base, const std::string& fallback_host);
    std::vector<SourceBreakdownRow> source_breakdown() const override;
    // Checked between the batches of a minute window.
    void set_stop_test(std::function<bool()> stop) override;
    void log_kept_usage(const std::string& code, const std::string& start, const std::string& end,
                        const std::string& frequency, const std::optional<std::string>& fq = std::nullopt) override;
    std::optional<std::string> source_note() const;
    std::optional<std::string> diagnostic_note() const;

    std::string host() const;
    int port() const;
    std::string base() const;
    std::string direct_base() const;
    bool tickvault_unavailable() const { return tickvault_unavailable_; }
    bool used_online_fallback() const { return used_online_fallback_; }
    std::optional<std::string> tickvault_last_error() const;
    std::optional<std::string> last_fetch_cause() const override;
    std::optional<ServerWait> server_wait() const override;
    // How long the server may leave the client waiting without a usable
    // answer before the client stops asking it (until the next run), and
    // the clock that wait is measured on (empty: the monotonic clock).
    void set_silence(double bound, std::function<double()> now = {});
    std::map<std::string, int> source_counts() const;
    std::vector<SourceLogEntry> source_log() const;

    // The query URL of one table read.
    std::string _query_url(const std::string& table, const std::string& code, const std::string& start,
                           const std::string& end, bool want_json, const std::string& cmd,
                           const std::string& day_wildcard) const;
    // The body of a 200 answer; throws TickvaultHttpError otherwise.
    std::string _get(const std::string& url, std::optional<double> timeout = std::nullopt) const;
    // A raw body that decodes, from the disk cache or the server. Throws
    // the transport's error (after recording its text) or, for an answer
    // that does not decode, std::runtime_error without recording it.
    std::string _fetch_table(const std::string& table, const std::string& code, const std::string& start = {},
                             const std::string& end = {}, bool want_json = true, const std::string& cmd = "vals",
                             const std::string& day_wildcard = {});
    // "json" when the server answers the probe query with rows, else "none".
    std::string _probe_mode();

    BarList _try_real(const std::string& code, const std::string& start, const std::string& end,
                      const std::string& frequency);
    BarList _try_real_minute(const std::string& code, const std::string& start, const std::string& end,
                             const std::string& frequency);
    // Raw one-minute rows of every ten-day batch of the window, in batch
    // order. Windows whose batches all arrived and that hold at most 50,000
    // bars are kept for the client's life (until set_base); longer ones,
    // such as a run's whole minute series, are not.
    SharedBars _fetch_minute_1m(const std::string& code, const std::string& start, const std::string& end);

    // How many batch queries the last _fetch_minute_1m made.
    int last_minute_batches() const { return last_batches_; }

private:
    using MemKey = std::tuple<std::string, std::string, std::string, std::string, std::string>;
    using MinKey = std::tuple<std::string, std::string, std::string>;

    // (raw body, its bars); throws like _fetch_table.
    std::pair<std::string, BarList> fetch_answer(const std::string& url);
    // _get, cut short once the server has been silent past its bound.
    std::string get_unless_silent(const std::string& url) const;
    // Fails a request to a silent server with TickvaultHttpError, its
    // cause recorded as the run's.
    [[noreturn]] void fail_silent();
    void record_error(const std::string& text, const std::string& cause);
    void rebuild_bases();

    mutable std::mutex lock_;
    std::string host_;
    int port_ = 7899;
    std::string direct_base_;
    std::string base_;
    std::string source_tag_;
    std::string fq_pref_ = "qfq";
    double timeout_ = 12.0;

    std::atomic<bool> synthetic_fallback_;
    std::atomic<bool> online_fallback_;
    std::atomic<bool> force_minute_{false};
    bool prefer_tickvault_ = true;
    std::atomic<bool> tickvault_unavailable_{false};
    std::atomic<bool> used_online_fallback_{false};
    std::optional<std::string> tickvault_last_error_;
    std::optional<std::string> last_fetch_cause_;
    ServerSilence silence_;
    std::optional<std::string> silent_cause_; // fixed when the server fell silent

    std::map<MemKey, BarList> mem_;
    std::map<MinKey, SharedBars> mem_min_;
    std::optional<std::string> last_source_;
    std::function<bool()> stop_test_;
    std::map<std::string, int> source_counts_{{"tickvault", 0}, {"online", 0}, {"synthetic", 0}};
    std::vector<SourceLogEntry> source_log_;
    // The log entries of answers given with log_usage false, by request.
    std::map<MemKey, SourceLogEntry> unlogged_;
    std::atomic<int> last_batches_{0};
};

} // namespace brindle::bt
