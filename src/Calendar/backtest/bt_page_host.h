#pragma once
// What the backtest page needs of the main window and the engine; the
// program fills it from the window, tests give their own.
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "Calendar/backtest/bt_worker.h"
#include "Calendar/core/json_io.h"

class QLabel;

namespace brindle {

namespace bt {
class BarClient;
}

struct BacktestPageHost {
    // config.json: get with a default; set stores the value at once and its
    // file is written off the GUI thread: `not_saved` hears on the GUI thread
    // when that failed.
    std::function<Json(const std::string& key, const Json& fallback)> config_get;
    std::function<void(const std::string& key, const Json& value,
                       std::function<void(std::exception_ptr error)> not_saved)>
        config_set;
    // The window's keyed deferral queue, and whether a key is pending in it.
    std::function<void(double ms, std::function<void()> fn, const QString& key)> defer;
    std::function<bool(const QString& key)> defer_pending;
    std::function<bool()> closing;
    // The engine's present switch; read at every run start.
    std::function<bool()> engine_present = [] { return true; };
    BtEngineCall engine = bt_engine_call();
    // The page's data client (a Tickvault client with synthetic fallback on).
    std::function<std::shared_ptr<bt::BarClient>()> make_client;
    // Starts the memory tool with the program itself included, off the GUI
    // thread (paging a large program out takes the kernel a second or more);
    // the callable gets (trimmed, skipped) on the GUI thread once it is done,
    // and is not called when the run fails (the failure is logged).
    std::function<void(std::function<void(std::pair<int, int>)>)> mem_release;
    // The memory page's status label, or null while that page is not built.
    std::function<QLabel*()> mem_release_status;
    // Port of the local data server (tests move it off 7899).
    int local_port = 7899;
    // TCP reachability of a data server, run off the GUI thread:
    // (true, "") or (false, the error's text).
    std::function<std::pair<bool, std::string>(const QString& host, int port)> check_reachable;
};

} // namespace brindle
