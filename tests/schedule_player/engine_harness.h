#pragma once
// An engine on a private data folder with a recording backend, a course
// folder of empty files whose lengths come from a replaced duration probe,
// and clocks the test moves by hand.
#include "schedule_mode/media_duration.h"
#include "schedule_mode/schedule_store.h"
#include "schedule_player/recording_backend.h"
#include "schedule_player/qt_printers.h"
#include "schedule_player/schedule_engine.h"
#include "support/temp_data_dir.h"

#include <map>
#include <memory>

namespace brindle::schedule_player::test {

class EngineHarness {
public:
    EngineHarness();

    // Empty files below the course folder, relative paths with "/".
    void add_files(const QStringList& rels);
    void set_duration(const QString& file_name, double seconds);
    // A WAV file of `seconds` in the music folder.
    void add_sound(const QString& name, double seconds);

    // One row named 语文 with the given Monday slots and files of the
    // course folder, running, without reminders.
    Json config(const Json& monday_slots = Json::array({Json{{"start", "08:00"}, {"end", "08:45"}}})) const;
    Json& row(Json& cfg, int index = 0) const { return cfg["rows"][index]; }

    // Saves `cfg` as schedule.json and builds the engine on it.
    void make_engine(const Json& cfg, double tick_sec = TICK_SEC);

    // Ticks at Monday 2024-03-04 (or `day` days later) h:m:s; the
    // monotonic clock moves by the same amount as the wall clock.
    QString tick_at(int h, int m, int s = 0, int day = 0);
    // Moves both clocks on and ticks.
    QString step(double seconds = 1.0);
    // Ticks `count` times a second apart; the last result.
    QString steps(int count);

    // Backend lines with the course folder left out of paths.
    QStringList actions() const;
    QStringList calls() const;
    std::optional<RowSnapshot> row_state(int index = 0);

    brindle::test::TempDataDir data_;
    QString store_path_; // schedule.json of the data folder unless set first
    QString courses_;
    QString music_;
    std::shared_ptr<RecordingBackend> backend_ = std::make_shared<RecordingBackend>();
    std::unique_ptr<schedule_mode::ScheduleStore> store_;
    std::shared_ptr<ScheduleEngine> engine_;
    QDateTime wall_;
    double mono_ = 1000.0;

private:
    QStringList without_folder(QStringList lines) const;

    std::shared_ptr<std::map<QString, double>> durations_ = std::make_shared<std::map<QString, double>>();
    schedule_mode::ScopedDurationProbe probe_;
};

SchedulePollReport report(bool finished, std::optional<double> position = std::nullopt,
                          std::optional<double> duration = std::nullopt, std::optional<bool> ext_done = std::nullopt);

} // namespace brindle::schedule_player::test
