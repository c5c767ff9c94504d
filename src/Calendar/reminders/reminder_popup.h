#pragma once
// The notification pop-up of the main window: a frameless, rounded,
// translucent panel that stays on top near the bottom right of its screen,
// with one button "知道了" that silences the reminder sound. The caller
// resumes once it has been answered, while the event loop keeps running
// inside it; it never takes the user's typing (see PopupInputGuard), so it
// is answered by a click.
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace brindle {

class Config;
class ReminderSoundPlayer;

class ReminderPopup {
public:
    // `parent` gives the main window each pop-up belongs to (may be none).
    ReminderPopup(Config& config, ReminderSoundPlayer& sound, std::function<QWidget*()> parent);

    // Starts the sound chosen from the words of `message`, then shows it.
    void show_bottom_right_message(const QString& message);
    // `title` is accepted but not shown; `is_countdown` picks the "⏰" icon.
    void show_topmost_message(const QString& title, const QString& message, bool is_countdown = false);
    // A sample pop-up for the style settings, without sound.
    void show_preview_popup();

    // The sound type for a notification text: "countdown", "task",
    // "reminder", or empty for the player's default.
    static QString sound_type_for(const QString& message);

    // Builds and places one pop-up without running it (the pop-up is owned
    // by the parent, or by the caller when there is none).
    QDialog* build_popup(const QString& message, bool is_countdown);

private:
    Config& config_;
    ReminderSoundPlayer& sound_;
    std::function<QWidget*()> parent_;
};

} // namespace brindle
