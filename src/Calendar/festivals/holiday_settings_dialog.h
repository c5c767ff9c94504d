#pragma once
// "法定假日更新设置": how often and from which source the statutory holiday
// data is refreshed, the outcome of the last refresh, and a hand-started
// refresh of this year and the next that runs off the GUI thread, showing
// how long it has waited, with a 取消 while it waits.
#include "Calendar/festivals/holiday_manual_update.h"
#include "holiday_sources/holiday_settings_file.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace brindle {

class FestivalHost;

class HolidaySettingsDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HolidaySettingsDialog)
public:
    // `updater` outlives the dialog; a run it still has going from an
    // earlier opening is shown as running.
    HolidaySettingsDialog(QWidget* parent, FestivalHost& host, HolidayManualUpdate& updater);

    // The widgets the tests look at and click; the pointers stay the dialog's.
    struct Widgets {
        QComboBox* auto_combo = nullptr;
        QComboBox* src_combo = nullptr;
        QLabel* note = nullptr;
        QLabel* state = nullptr;
        QLabel* progress = nullptr;
        QPushButton* manual_btn = nullptr;
        QPushButton* cancel_btn = nullptr; // shown while a run waits
        QPushButton* save_btn = nullptr;
        QPushButton* close_btn = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

private:
    void _refresh_state();
    // Stores the two choices on screen into a freshly read record, keeping
    // its other keys; nullopt when the store failed.
    std::optional<holiday_sources::SettingsRecord> _apply();
    void _do_save();
    void _do_manual();
    void show_running();
    void show_waited();
    void _do_cancel();
    void on_manual_finished(int run, HolidayManualUpdate::End end, bool changed, const QString& message);

    Widgets ui_;
    FestivalHost& host_;
    HolidayManualUpdate& updater_;
    int awaited_run_ = 0;
    QTimer* wait_ticker_ = nullptr; // the seconds waited, once a second while a run goes on
};

} // namespace brindle
