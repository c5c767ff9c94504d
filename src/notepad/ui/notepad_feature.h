#pragma once
// The notepad part of the main window: the notes store, the one notes manager
// window, one editor window per note, the lock dialogs and the rule of the
// status-bar button. The main window owns one and calls open_notepad_manager
// from its "记事本" button and "记事本管理" action.
#include "Calendar/core/json_io.h"
#include "notepad/notepad_manager.h"
#include "notepad/notes_workbook.h"
#include "notepad/ui/notepad_cloud_port.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QPushButton;
class QWidget;

namespace brindle {

class Config;
class NoteEditorWindow;
class NotesBusyBox;
class NotesManagerWindow;

// A locked note opened for the moment: its note key and decrypted text.
struct NoteLockContext {
    QByteArray key;
    QString content;
};

// What a workbook export came to: the counts, or why it failed.
struct NotesExportOutcome {
    std::optional<NotesExportResult> result;
    QString error;
};

// What reading a workbook for an import came to: its notes made ready, or
// why it could not be read.
struct NotesWorkbookRead {
    std::optional<NoteImportBatch> batch;
    QString error;
};

// What the notepad uses of the main window.
struct NotepadHost {
    QWidget* main_window = nullptr; // parent of the notepad's message boxes
    Config* config = nullptr;
    // The window's keyed deferral (_defer); empty: run at once.
    std::function<void(double ms, std::function<void()> fn, const QString& key)> defer;
    // Runs a settings write that may wait (the window: after its first
    // frame); empty: at once.
    std::function<void(std::function<void()> write)> write_later;
};

class NotepadFeature : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotepadFeature)
public:
    // `read_notes` reads notepad.json for the store, on the load's worker,
    // and `write_notes` writes it, on the save's worker when the list is
    // large (NotepadManager::kForegroundSaveBytes); empty: the disk store's own.
    NotepadFeature(NotepadHost host, std::unique_ptr<NotepadCloudPort> cloud, NotepadManager::DiskRead read_notes = {},
                   NotepadManager::DiskWrite write_notes = {});
    ~NotepadFeature() override;

    // The notes store that the manager window, the editors and the lock
    // dialogs share.
    NotepadManager& notepad_manager() { return notepad_manager_; }

    QWidget* main_window() const { return host_.main_window; }
    Config* config() const { return host_.config; }
    NotepadCloudPort& cloud() { return *cloud_; }

    // --- the notebook's load, off the GUI thread ---
    // Reads notepad.json on a worker while a busy box stands for it, then
    // installs the list and runs `then` (true when it could be read) on the
    // GUI thread. A load asked for while one runs starts anew (the file may
    // have changed); the older result is dropped and every `then` runs once
    // the newest one is in.
    // Asked for while a save is being written, the read starts once it is in.
    void load_notes(std::function<void(bool ok)> then);
    bool notes_loading() const { return notepad_manager_.loading(); }
    // The manager window asked for is being built or shown, its list read.
    bool manager_opening() const { return manager_opening_; }
    QWidget* load_busy_box() const;

    // --- the workbook export, off the GUI thread (notepad_feature_export.cpp) ---
    // Writes the notes as they are now to the workbook at `path` on a worker
    // while a busy box stands for it (seconds at the store's bound), then
    // runs `then` on the GUI thread; nothing runs when the feature is gone.
    void export_notes_in_background(const QString& path, const QString& password,
                                    std::function<void(const NotesExportOutcome&)> then);
    bool exporting() const { return exporting_; }
    QWidget* export_busy_box() const;

    // --- the workbook import's read, off the GUI thread (notepad_feature_import.cpp) ---
    // Reads the workbook at `path` and makes its notes' records on a worker
    // while a busy box stands for it (most of a second at the store's
    // bound), then runs `then` on the GUI thread; nothing runs when the
    // feature is gone. The read touches no note of the store.
    void read_workbook_in_background(const QString& path, std::function<void(NotesWorkbookRead)> then);
    bool reading_workbook() const { return reading_workbook_; }

    // --- a lock's note key, off the GUI thread (notepad_feature_key.cpp) ---
    // Derives the note key of `password` and `salt` on a worker (PBKDF2
    // takes the GUI thread about a tenth of a second) while a busy box
    // stands over `asker`, then runs `then` with it on the GUI thread,
    // nullopt when it could not be derived. Nothing runs once the feature is
    // gone or `asker` is closed, nor for a derivation a newer one replaced.
    void derive_note_key(QDialog* asker, const QString& password, const QByteArray& salt,
                         std::function<void(std::optional<QByteArray> key)> then);

    // --- manager window (notepad_feature.cpp) ---
    void open_notepad_manager();
    void _open_notepad_manager_now();
    void _clear_notepad_win_ref();
    QWidget* _notepad_msg_parent() const;
    NotesManagerWindow* notepad_window() const;

    // --- editors ---
    void notepad_edit_dialog(std::optional<Json> note = std::nullopt, std::function<void()> on_saved = {},
                             std::optional<NoteLockContext> lock_ctx = std::nullopt);
    void _open_notepad_edit_dialog_now(std::optional<Json> note, std::function<void()> on_saved,
                                       std::optional<NoteLockContext> lock_ctx);
    void _close_note_edit_win(const QString& key);
    NoteEditorWindow* editor_window(const QString& key) const;
    // Registry upkeep of the editors.
    void register_editor(const QString& key, NoteEditorWindow* window);
    void unregister_editor(const QString& key, NoteEditorWindow* window);

    // --- lock dialogs (notepad_lock_dialogs.cpp) ---
    void _notepad_set_password_dialog(qint64 nid, std::function<void()> on_done);
    void _notepad_unlock_dialog(qint64 nid, std::function<void()> on_done);

    // --- status-bar button ---
    void set_notepad_button(QPushButton* button);
    void update_notepad_btn_visibility();

private:
    // The window a busy box stands over: the manager window when open.
    QWidget* _busy_box_parent() const;
    void start_load_worker();
    // Starts the read asked for while a worker read the list, once none does.
    void start_deferred_load();
    // The store's save runner: the save on a worker that the close's end
    // waits for, its outcome back on the GUI thread.
    void run_save(NotepadManager::SaveJob job, NotepadManager::SaveEnd end);
    void on_save_written(const NotepadManager::SaveEnd& end, std::optional<NotepadWriteFailure> failed);
    void on_notes_loaded(quint64 generation, NotepadLoaded loaded, const QString& cause);
    // The manager window once the load ended: the decrypt question when it
    // failed, then the window raised, or built and shown on a later turn.
    void show_manager_after_load(bool ok);
    // Saves the settings of a one-time migration, through the host when it defers writes.
    void save_migrated_settings(Config& config);
    // The login gate of the editor and the manager; shows the box when closed.
    bool require_login();
    void defer(const QString& key, std::function<void()> fn);
    // Ends the key derivation under way: its result is dropped on arrival.
    void drop_note_key();

    NotepadHost host_;
    NotepadManager notepad_manager_;
    std::unique_ptr<NotepadCloudPort> cloud_;
    QPointer<NotesManagerWindow> notepad_win_;
    std::map<QString, QPointer<NoteEditorWindow>> note_edit_wins_;
    QPointer<QPushButton> notepad_btn_;
    quint64 load_generation_ = 0;
    bool load_deferred_ = false;
    bool manager_opening_ = false;
    std::vector<std::function<void(bool)>> load_waiters_;
    QPointer<NotesBusyBox> load_busy_;
    bool exporting_ = false;
    QPointer<NotesBusyBox> export_busy_;
    quint64 import_generation_ = 0;
    bool reading_workbook_ = false;
    QPointer<NotesBusyBox> import_busy_;
    quint64 key_generation_ = 0;
    QPointer<NotesBusyBox> key_busy_;
    QString unreadable_cause_; // why the last load failed, as the files tell
};

// Registry key of a note's editor: its id, or "__new__".
QString note_window_key(const std::optional<Json>& note);

} // namespace brindle
