#pragma once
// The notes store: the ordered list of NoteRecord objects of notepad.json,
// persisted whole through the notes disk store. A failed load locks the store
// against every write until a later load succeeds or the user takes it over
// with an empty list, so a foreign account's file is never overwritten. Every
// write changes the list, saves once and undoes its own change when the save
// fails there and then (the encryption, the bound); the file's write itself
// goes to the line of writes, and when the writes of the file end with one
// that failed, the changes since the last that landed are undone, newest
// first, and told through when_written and save_error. With a save runner set, a list past kForegroundSaveBytes of text
// is dumped, encrypted and written on the runner's worker (about 0.7 s at the file's bound): the change shows at once,
// every further write is refused until the save ends, and when_written tells the caller how it ended. No windows, no
// message boxes: callers word the outcomes.
#include "Calendar/core/json_io.h"
#include "Calendar/core/notepad_disk_store.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brindle {

// One note of an import: (title, content, created).
struct NoteImportItem {
    QString title;
    QString content;
    QString created;
};

// An import's notes made ready on any thread: the records of the items with
// a title or a content, in their order, each given its id (and the time of
// the import when the item had no creation time) as it is added.
struct NoteImportBatch {
    int read = 0; // the items read, empty ones included
    Json records = Json::array();
};

// What a load found, made on any thread and installed on the store's own.
struct NotepadLoaded {
    std::optional<Json> notes; // the array with its ids made unique; nullopt when unreadable
    QString err;               // why it could not be read, when notes is nullopt
};

// The outcome of clearing an unreadable notebook.
struct NotepadTakeOver {
    std::optional<QString> err; // why it was not cleared, or not saved
    QString kept_copy;          // where the old notepad.json was kept; empty when there was none
};

class NotepadManager {
public:
    using DiskRead = std::function<NotepadReadResult()>;
    using DiskWrite = std::function<std::optional<NotepadWriteFailure>(const Json&)>;
    using DiskKeepAside = std::function<NotepadKeptCopy()>;
    // A save of the whole list, made to run on any thread: it owns what it
    // reads (the list, which no write changes until it ends) and never throws.
    using SaveJob = std::function<std::optional<NotepadWriteFailure>()>;
    // Takes the job's outcome back on the store's own thread.
    using SaveEnd = std::function<void(std::optional<NotepadWriteFailure>)>;
    // Runs the job on a worker and hands its outcome to `end` on the store's
    // thread, unless the store is gone by then.
    using SaveRunner = std::function<void(SaveJob job, SaveEnd end)>;

    // Below this much note text the dump and the encryption take a few
    // milliseconds (about 5 ms per MB each), so they stay on the calling
    // thread; the file's write goes to the line of writes (data_saves.h) as
    // for every other store of the program, and its outcome comes back
    // through when_written.
    static constexpr size_t kForegroundSaveBytes = 256 * 1024;

    // No disk access. The disk functions default to notepad_disk_read,
    // notepad_disk_write_failure and notepad_disk_keep_aside.
    explicit NotepadManager(DiskRead read = {}, DiskWrite write = {}, DiskKeepAside keep_aside = {});

    // The notes in their order, as loaded and changed since.
    const Json& notes() const { return *notes_; }

    // Where saves of larger lists run; unset, every save runs at once.
    void set_save_runner(SaveRunner runner) { runner_ = std::move(runner); }
    // Whether a save is being written on the runner's worker.
    bool saving() const { return saving_; }
    // Whether any save has yet to reach the disk: on the runner's worker, or
    // a smaller one's write in the line of writes.
    bool being_written() const { return saving_ || line_saves_ > 0; }
    // The list for a worker to copy (a copy of the list at the file's bound
    // takes the GUI thread longer than a frame): until end_copy() every
    // write is refused with its own text, so the copy never meets a change.
    std::shared_ptr<const Json> lend_for_copy();
    void end_copy();
    // Whether a worker reads the list (a save or a copy): no load may
    // replace it meanwhile.
    bool list_in_use() const { return saving_ || lent_; }
    // For the write operation that just succeeded: runs `fn(true)` at once
    // when its save is written already, else once every save still on its
    // way has ended, with whether they were written (on false the changes
    // not written are undone and save_error() says why, as it does inside
    // `fn`).
    void when_written(std::function<void(bool written)> fn);
    // Why the last load failed; set, every write is refused.
    const std::optional<QString>& load_error() const { return load_error_; }
    // Why the last write operation's save failed (the disk store's text, or
    // the load error when refused); nullopt when it saved or wrote nothing.
    const std::optional<QString>& save_error() const { return save_error_; }
    // Whether that failure may lie with the login or the encryption (the
    // module, the keys, another account's notebook); false when the cause is
    // known to be another: the disk, a bound, a note changed meanwhile.
    bool save_error_may_be_cipher() const { return save_error_may_be_cipher_; }

    // Reads and installs at once, on the calling thread.
    bool reload();
    // The same read as a job that touches nothing of the store, for a worker:
    // a notebook at its bound takes seconds to decrypt and parse. A legacy
    // plain file is rewritten encrypted by the job itself.
    std::function<NotepadLoaded()> load_job() const;
    // Between the two every write is refused with its own text, so no save
    // writes the list the load is about to replace.
    void begin_load();
    // Installs what the job found; false when the file could not be read
    // (load_error() then says why). Ends the refusal of begin_load. The list
    // it replaces goes to `replaced` when given, for the caller to free
    // elsewhere (tens of thousands of notes take a while to free). Never
    // while list_in_use(): a worker reads the list it would replace.
    bool finish_load(NotepadLoaded loaded, Json* replaced = nullptr);
    bool loading() const { return loading_; }
    // Saves the list as it stands; true when written or being written.
    bool save();
    // Starts an empty notepad under the current keys. The old notepad.json is
    // kept aside first; when that copy cannot be made nothing changes and the
    // store stays locked. A failed write of the empty list leaves the store
    // empty and writable in memory, the old file on disk.
    NotepadTakeOver take_over();

    // The new record as it stands in the list, nullopt when refused or unsaved.
    std::optional<Json> add_note(const QString& title, const QString& content);
    int add_notes_bulk(const std::vector<NoteImportItem>& items);
    // The records of an import, made without the store: at the store's
    // bound they take the GUI thread longer than a frame.
    static NoteImportBatch prepare_import(const std::vector<NoteImportItem>& items);
    // Appends the batch's records with one save; the number added, 0 when
    // none was (or the save was refused or failed).
    int add_import(NoteImportBatch batch);
    // The records the store let go of since last asked (an import refused,
    // or undone when its save failed), for the caller to free elsewhere: an
    // import at the file's bound takes the GUI thread a frame or two to free.
    Json take_dropped() { return std::exchange(dropped_, Json()); }
    // Merges `fields` (an object) into the note; refuses locked notes.
    bool update_note(qint64 nid, const Json& fields);
    bool delete_note(qint64 nid);
    // Removes every note of `ids` still in the list with one save; the
    // number removed, 0 when none was (or the save was refused or failed).
    int delete_notes(const std::vector<qint64>& ids);

    // --- the per-note password lock (notepad_manager_lock.cpp) ---
    // Each password form derives the note key on the calling thread (a
    // tenth of a second); a window derives it on a worker from the password
    // and lock_salt() and calls the key form with it.
    bool lock_note(qint64 nid, const QString& password);
    bool lock_note_with_key(qint64 nid, const QByteArray& salt, const QByteArray& key);
    // The salt of a locked note, nullopt when the note is gone, not locked or damaged.
    std::optional<QByteArray> lock_salt(qint64 nid) const;
    // The note key for the right password of a locked note.
    std::optional<QByteArray> verify_lock(qint64 nid, const QString& password) const;
    // Whether the key opens the locked note as it stands now.
    bool key_opens_lock(qint64 nid, const QByteArray& key) const;
    std::optional<QString> decrypt_locked(qint64 nid, const QString& password) const;
    std::optional<QString> decrypt_locked_with_key(qint64 nid, const QByteArray& key) const;
    bool reencrypt_locked(qint64 nid, const QString& title, const QString& content, const QByteArray& key);
    bool cancel_lock(qint64 nid, const QString& password);
    bool cancel_lock_with_key(qint64 nid, const QByteArray& key);

    // Position of the first note with that id, -1 when none.
    int index_of(qint64 nid) const;
    const Json* find_note(qint64 nid) const;

private:
    // Every write operation starts here: forgets the last save's failure and
    // tells whether the store is locked (the load error then is the reason).
    bool writes_refused();
    // Records why a write is refused; returns false for the caller to return.
    bool refuse(const QString& why, bool cipher);
    static QString note_gone_text();
    qint64 next_id() const;
    // Saves the list; when the save fails `undo` puts the change back. False
    // when it failed here and then; true when written or being written.
    bool save_or_undo(std::function<void()> undo);
    // Saves; on failure puts the record at `index` back to `before`.
    bool save_or_restore(size_t index, Json before);
    SaveJob save_job() const;
    // The position of the note a lock operation changes; -1 when writes are
    // refused, the cipher is missing or the note is gone (the refusal then
    // says why).
    int lock_target(qint64 nid);
    // Records a failed save's cause; returns false for the caller to return.
    bool refuse_failed(const NotepadWriteFailure& failed);
    void end_save(std::optional<NotepadWriteFailure> failed);
    // A smaller save's write heard back from the line, on the store's thread.
    void end_line_save(const std::exception_ptr& error);
    // Tells the when_written callers once no save is on its way.
    void tell_waiters_if_settled();

    DiskRead read_;
    DiskWrite write_;
    DiskKeepAside keep_aside_;
    // Shared with the save being written, which reads it on its worker.
    std::shared_ptr<Json> notes_ = std::make_shared<Json>(Json::array());
    std::optional<QString> load_error_;
    std::optional<QString> save_error_;
    bool save_error_may_be_cipher_ = false;
    bool loading_ = false;
    SaveRunner runner_;
    bool saving_ = false;
    bool lent_ = false;
    std::function<void()> undo_;
    Json dropped_;
    std::vector<std::function<void(bool)>> written_waiters_;
    int line_saves_ = 0;                              // smaller saves' writes in the line, not yet heard back
    std::deque<std::function<void()>> line_undos_;    // their undos, in the order asked
    std::vector<std::function<void()>> unlanded_;     // undos of failed writes since the last that landed
    std::optional<NotepadWriteFailure> line_failure_; // why the last of them failed
    bool unwritten_ = false;                          // a save failed since the waiters were last told
    // Ends with the store: a write heard back later finds no store to tell.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace brindle
