#pragma once
// The background half of the automatic update. Once started it asks the
// cloud service for the latest version 20-60 s later and then every 6 hours;
// when a newer one with an installer address appears, it downloads and
// verifies the installer at a random moment of the 08:00-17:00 window and
// announces it through download_ready. It reports what it does as short
// status texts and never shows a dialog.
//
// One resident single-shot timer serves every delay. The network work runs
// on cloud workers; every way out of a check or a download (a failure, a
// malformed reply, a failing handler) arms the timer again, so the watcher
// never stops checking while it is started. Constructing it does nothing
// until start. GUI thread only.
#include "Calendar/core/json_io.h"
#include "Calendar/core/local_clock.h"
#include "brindle_cloud/update_slot.h"

#include <QObject>
#include <QTimer>

namespace brindle::cloud {

class AutoUpdateWatcher : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoUpdateWatcher)
public:
    static constexpr int FIRST_CHECK_MIN_S = 20;
    static constexpr int FIRST_CHECK_SPREAD_S = 40;
    static constexpr int CHECK_INTERVAL_S = 21600;
    static constexpr double MIN_DOWNLOAD_DELAY_S = 5.0;

    explicit AutoUpdateWatcher(QObject* parent = nullptr, LocalClock clock = system_local_now, RandomSource rng = {});

    // With the switch off: "自动更新未启用", nothing scheduled. Otherwise
    // announces an installer left from an earlier run (unless its version was
    // already prompted) and arms the first check. Does nothing while started.
    void start();
    // Stops the timer; a running check or download still delivers its result.
    void stop();
    void reschedule();

    bool pending() const;
    // Whole seconds until the next time-out, -1 when nothing is scheduled.
    int next_fire_seconds() const;
    // The delay the timer was last armed with, in milliseconds.
    int armed_interval_ms() const;
    // "check" or "download": what the next time-out does.
    QString stage() const;
    bool started() const { return started_; }
    // The version record being downloaded, its "url" the chosen address.
    const Json& info() const { return info_; }

    // The steps, public so that tests can drive them on an injected clock.
    void _arm(bool first = false);
    void _on_timer();
    void _do_check();
    void _do_download();
    void _on_check(bool ok, const QVariant& res);
    void _on_download(bool ok, const QVariant& res);

signals:
    void state_changed(const QString& msg);
    void download_ready(const QString& path, const QString& version);

private:
    enum class Stage { check, download };

    void handle_check_result(bool ok, const Json& res);
    void handle_download_result(bool ok, const QVariant& res);
    void check_failed();

    QTimer timer_;
    Stage stage_ = Stage::check;
    Json info_; // null until a check found a downloadable newer version
    bool started_ = false;
    LocalClock clock_;
    RandomSource rng_;
};

} // namespace brindle::cloud
