#pragma once
// A settings window on a private data folder, a host that records what the
// window asks of it, and scripted answers for every dialog it opens.
#include "Calendar/core/widgets/dialog_exec.h"
#include "schedule_mode/ui/schedule_settings_dialog.h"
#include "schedule_mode/schedule_settings_host.h"
#include "schedule_mode/ui/schedule_settings_dialog.h"
#include "support/temp_data_dir.h"

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace brindle::test {

class RecordingHost final : public schedule_mode::ScheduleSettingsHost {
public:
    void _schedule_engine_reload(const schedule_mode::ScheduleConfig& cfg) override { reloads_.push_back(cfg); }
    void _schedule_switch_track(int row, const QString& file, bool set_start) override
    {
        calls_ << QStringLiteral("switch %1 %2 %3").arg(row).arg(file).arg(set_start);
    }
    void _schedule_set_running(bool running, const schedule_mode::ScheduleConfig&) override
    {
        calls_ << QStringLiteral("running %1").arg(running);
    }
    void show_status(const QString& text) override { calls_ << QStringLiteral("status ") + text; }

    std::vector<Json> reloads_;
    QStringList calls_;
};

// What a scripted dialog showed: its title and its text (a message box's
// text, an input dialog's label).
struct SeenDialog {
    QString title;
    QString text;
};

// Answers every dialog in turn with the next scripted action; an unscripted
// dialog is rejected (a message box then answers No or closes).
class ScriptedDialogs {
public:
    using Answer = std::function<void(QDialog&)>;
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void then(Answer answer) { answers_.push_back(std::move(answer)); }
    static Answer yes();
    static Answer text(const QString& value); // an input dialog's text, accepted
    static Answer file(const QString& path);  // a file dialog's choice, accepted

    std::vector<SeenDialog> seen_;
    QStringList titles() const;

private:
    std::deque<Answer> answers_;
};

// A row with a name and Monday's slots.
Json settings_row(const QString& name, const Json& monday = Json::array());
Json slot(const char* start, const char* end);

// Five empty course files 01.mp3 … 05.mp3 in `dir`.
void make_course_folder(const QString& dir);

} // namespace brindle::test
