#pragma once
// The entries of the festival manager, the festival editor and the holiday
// update settings. Each entry only files its build on the main window's
// deferral queue, so the widgets are made on a clean turn of the event loop
// and never inside the click that asked for them; the editor and the
// settings dialog ignore a second request while one is requested or open.
#include "Calendar/core/json_io.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QTreeWidget;
class QWidget;

namespace brindle {

class FestivalHost;
class HolidayManualUpdate;

class FestivalDialogs : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FestivalDialogs)
public:
    explicit FestivalDialogs(FestivalHost& host, QObject* parent = nullptr);

    // "节日管理": the custom festival manager window.
    void open_festival_manager();
    void _open_festival_manager_now();

    // The editor for `festival` (nullopt: a new one). `on_done` runs once the
    // editor has closed, whatever happened in it, but not for an ignored
    // request. `tree` is the caller's list; the editor does not use it.
    void festival_edit_dialog(QTreeWidget* tree, std::optional<Json> festival, std::function<void()> on_done);
    void _festival_edit_now(std::optional<Json> festival, std::function<void()> on_done);

    // The holiday update settings over `parent` (the main window when absent
    // or gone).
    void open_holiday_settings(QWidget* parent = nullptr);
    void _open_holiday_settings_now(QPointer<QWidget> parent);

    bool festival_dlg_open() const { return festival_dlg_open_; }
    bool holiday_settings_open() const { return holiday_settings_open_; }
    HolidayManualUpdate& manual_update() { return *manual_; }

private:
    FestivalHost& host_;
    HolidayManualUpdate* manual_;
    bool festival_dlg_open_ = false;
    bool holiday_settings_open_ = false;
};

} // namespace brindle
