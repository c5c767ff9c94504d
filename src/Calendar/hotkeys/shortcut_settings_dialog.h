#pragma once
// The modal dialog "快捷键设置": one key-sequence editor per rebindable
// action. Saving refuses modifier-only keys, the fixed Esc and duplicate
// keys; a passed save leaves the bindings in result_values() and accepts.
// Nothing is stored by the dialog itself.
#include "Calendar/core/json_io.h"

#include <QDialog>

#include <array>
#include <map>
#include <optional>
#include <string>

class QKeySequenceEdit;
class QPushButton;

namespace brindle {

class ShortcutSettingsDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutSettingsDialog)
public:
    // The six texts that are a modifier alone.
    static const std::array<const char*, 6> _MODIFIER_ONLY;

    // `current`: the bindings to show (keys the table does not hold are
    // dropped; a non-object shows the defaults). `system_wide`: whether this
    // display offers system-wide hotkeys; when not, the tip says so.
    ShortcutSettingsDialog(QWidget* parent, const Json& current, bool system_wide = true);

    // What the editors show now, with every other key of the start values
    // kept and the gesture always on.
    Json values() const;
    // The saved bindings once a save passed; none before. Touches no widget.
    const std::optional<Json>& result_values() const { return result_; }

    void _on_save();

    QKeySequenceEdit* editor(const std::string& key) const;
    // The buttons the tests click; the pointers stay the dialog's.
    struct Widgets {
        QPushButton* btn_reset = nullptr;
        QPushButton* btn_ok = nullptr;
        QPushButton* btn_cancel = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

private:
    void _on_reset();

    Widgets ui_;
    Json cur_;
    std::optional<Json> result_;
    std::map<std::string, QKeySequenceEdit*> edits_;
};

} // namespace brindle
