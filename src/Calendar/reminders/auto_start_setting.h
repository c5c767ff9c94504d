#pragma once
// "开机自动启动": start at logon through the user's autostart entry. The
// entry itself is the setting; both controls read it when they are built.
#include "platform/xdg_autostart.h"

class QLabel;
class QObject;

namespace brindle {

class AutoStartSetting {
public:
    explicit AutoStartSetting(XdgAutostart entry = default_entry());

    // "BrindleCalendar", starting the running program's executable.
    static XdgAutostart default_entry();

    // Writes or removes the entry. A failure prints "设置开机自启动失败: "
    // and the reason, and returns false.
    bool set_auto_start(bool enabled, QString* error = nullptr);
    bool check_auto_start_status() const;

    // Slot of the menu entry and the settings check box (`control`, a
    // checkable QAction or QAbstractButton). On success the status label
    // reports the new state; on failure it shows the failure and the control
    // goes back to its previous check state.
    void on_auto_start_toggled(bool checked, QLabel* status_label, QObject* control = nullptr);

    XdgAutostart& entry() { return entry_; }

private:
    XdgAutostart entry_;
};

} // namespace brindle
