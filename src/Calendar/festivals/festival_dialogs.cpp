#include "Calendar/festivals/festival_dialogs.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/qt_alive.h"
#include "Calendar/festivals/festival_edit_dialog.h"
#include "Calendar/festivals/festival_host.h"
#include "Calendar/festivals/festival_manager_window.h"
#include "Calendar/festivals/holiday_manual_update.h"
#include "Calendar/festivals/holiday_settings_dialog.h"

#include <QDialog>
#include <QPointer>

namespace brindle {
namespace {

// Runs `fn` and clears `flag` afterwards, however `fn` ends.
template <class F> void clearing(bool& flag, F&& fn)
{
    struct Clear {
        bool& f_;
        ~Clear() { f_ = false; }
    } clear{flag};
    fn();
}

// Files `run_now` under `key`; runs it at once when the queue refuses it.
// False when filing threw (the caller then undoes its request).
bool file_or_run(FestivalHost& host, const QString& key, const std::function<void()>& run_now, const QString& where)
{
    bool queued = false;
    try {
        queued = host.defer(0, run_now, key);
    } catch (...) {
        _log_exc(where);
        return false;
    }
    if (!queued) {
        try {
            run_now();
        } catch (...) {
            _log_exc(QStringLiteral("defer:%1").arg(key));
        }
    }
    return true;
}

} // namespace

FestivalDialogs::FestivalDialogs(FestivalHost& host, QObject* parent)
    : QObject(parent), host_(host), manual_(new HolidayManualUpdate(this))
{
}

void FestivalDialogs::open_festival_manager()
{
    QPointer<FestivalDialogs> self(this);
    try {
        host_.defer(
            0,
            [self] {
                if (self)
                    self->_open_festival_manager_now();
            },
            QStringLiteral("fest_mgr"));
    } catch (...) {
        _log_exc(QStringLiteral("open_festival_manager"));
    }
}

void FestivalDialogs::_open_festival_manager_now()
{
    exec_dialog(new FestivalManagerWindow(host_, *this));
}

void FestivalDialogs::festival_edit_dialog(QTreeWidget*, std::optional<Json> festival, std::function<void()> on_done)
{
    if (festival_dlg_open_)
        return;
    festival_dlg_open_ = true;
    QPointer<FestivalDialogs> self(this);
    auto run_now = [self, festival, on_done] {
        if (self)
            self->_festival_edit_now(festival, on_done);
    };
    if (!file_or_run(host_, QStringLiteral("festival_dlg"), run_now, QStringLiteral("festival_edit_dialog")))
        festival_dlg_open_ = false;
}

void FestivalDialogs::_festival_edit_now(std::optional<Json> festival, std::function<void()> on_done)
{
    // The flag is down before on_done runs, so on_done may open the editor again.
    const auto finish = [this, &on_done] {
        festival_dlg_open_ = false;
        if (!on_done)
            return;
        try {
            on_done();
        } catch (...) {
            _log_exc(QStringLiteral("festival_edit_dialog.on_done"));
        }
    };
    try {
        auto* dialog = new FestivalEditDialog(host_.main_window(), festival);
        dialog->set_save([this, dialog] { dialog->store(host_); });
        QPointer<FestivalEditDialog> guard(dialog);
        const int result = exec_dialog(dialog);
        if (result == QDialog::Accepted && guard)
            guard->save_accepted(host_);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void FestivalDialogs::open_holiday_settings(QWidget* parent)
{
    if (holiday_settings_open_)
        return;
    holiday_settings_open_ = true;
    QPointer<FestivalDialogs> self(this);
    QPointer<QWidget> asker(parent);
    auto run_now = [self, asker] {
        if (self)
            self->_open_holiday_settings_now(asker);
    };
    if (!file_or_run(host_, QStringLiteral("holiday_settings"), run_now, QStringLiteral("open_holiday_settings")))
        holiday_settings_open_ = false;
}

void FestivalDialogs::_open_holiday_settings_now(QPointer<QWidget> parent)
{
    clearing(holiday_settings_open_, [&] {
        QWidget* host_widget = _qt_alive(parent) ? parent.data() : host_.main_window();
        exec_dialog(new HolidaySettingsDialog(host_widget, host_, *manual_));
    });
}

} // namespace brindle

#include "moc_festival_dialogs.cpp"
