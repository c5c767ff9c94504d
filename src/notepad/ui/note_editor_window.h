#pragma once
// The free-standing editor of one note (or of a new one): title, text, font
// size, find and replace, saved by "保存"/Ctrl+S, "确定" and every minute.
// A locked note opened for the moment saves through re-encryption only, so
// its text never reaches the store in plain form. While a save of a large
// notebook is being written the window stays open with the text, however
// the user closes it, until the save is in: a failed save undoes the store's
// change. The program's own close of its windows as it quits is not held up.
#include "Calendar/core/json_io.h"
#include "notepad/ui/notepad_feature.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCloseEvent;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPoint;
class QPushButton;
class QShortcut;
class QTimer;

namespace brindle {

class NoteEditorWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteEditorWindow)
public:
    static constexpr int kAutosaveMs = 60000;
    static const std::vector<int>& font_sizes();

    NoteEditorWindow(NotepadFeature& feature, std::optional<Json> note, std::function<void()> on_saved,
                     std::optional<NoteLockContext> lock_ctx);

    // True when the store took the text: written, or being written (the
    // window then closes, or says why it could not, once the save is in).
    bool do_save(bool close_after = true, bool silent = false);
    void reject() override;
    // Sets the fields' font; the size is stored when the user picks one.
    void apply_font_size(int size);
    // The note id once the note exists in the store.
    std::optional<qint64> note_id_value() const { return note_id_; }
    QString window_key() const;

    // The widgets and the autosave timer the tests drive; the pointers stay the window's.
    struct Widgets {
        QLineEdit* title_edit = nullptr;
        QPlainTextEdit* text_edit = nullptr;
        QComboBox* size_combo = nullptr;
        QPushButton* find_btn = nullptr;
        QPushButton* replace_btn = nullptr;
        QPushButton* save_btn = nullptr;
        QShortcut* notepad_ctrl_s_shortcut = nullptr;
        QTimer* autosave_timer = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_ui(const QString& title, const QString& text);
    void apply_stored_size();
    void select_stored_font_size();
    void _notepad_ctx(const QPoint& pos);
    void _cleanup();
    // The rest of a save once the store's save is in; `added` is the id of
    // the note it created.
    void finish_save(bool written, std::optional<qint64> added, bool close_after, bool silent);
    void tell_save_failure();
    void show_saving(bool saving);

    Widgets ui_;
    NotepadFeature& feature_;
    std::optional<qint64> note_id_;
    std::function<void()> on_saved_;
    std::optional<NoteLockContext> lock_ctx_;
    bool saving_ = false;
    bool close_when_written_ = false;
};

} // namespace brindle
