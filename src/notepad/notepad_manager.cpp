#include "notepad/notepad_manager.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_saves.h"

#include "notepad/note_record.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <memory>

#include <set>

namespace brindle {
namespace {

QString now_text()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

void ensure_unique_ids(Json& notes)
{
    // One pass as the ids were always assigned; a number that another note
    // already carries is replaced by the largest id plus one, and a repeated
    // id keeps its first holder, so ids stay unique.
    std::multiset<qint64> carried;
    qint64 largest = 0;
    for (const Json& note : notes) {
        if (const auto id = note_id(note)) {
            carried.insert(*id);
            largest = std::max(largest, *id);
        }
    }
    std::set<qint64> seen;
    qint64 counter = 0;
    for (Json& note : notes) {
        if (!note.is_object())
            continue;
        if (const auto id = note_id(note)) {
            if (seen.count(*id)) {
                note["id"] = ++largest;
                seen.insert(largest);
            } else {
                seen.insert(*id);
                counter = std::max(counter, *id);
            }
            continue;
        }
        qint64 candidate = counter + 1;
        if (carried.count(candidate) || seen.count(candidate))
            candidate = largest + 1;
        note["id"] = candidate;
        seen.insert(candidate);
        counter = candidate;
        largest = std::max(largest, candidate);
    }
}

// Whether the notes hold more than `bytes` of text, counted only until they
// do: a list at the file's bound is not walked whole on every write.
bool text_exceeds(const Json& notes, size_t bytes)
{
    constexpr size_t kOtherValueBytes = 16;
    size_t total = 0;
    for (const Json& note : notes) {
        if (!note.is_object()) {
            total += kOtherValueBytes;
            continue;
        }
        for (auto field = note.begin(); field != note.end(); ++field) {
            const Json& value = field.value();
            total += field.key().size()
                + (value.is_string() ? value.get_ref<const std::string&>().size() : kOtherValueBytes);
        }
        if (total > bytes)
            return true;
    }
    return false;
}

QString saving_text()
{
    return QStringLiteral("记事本正在保存上一次的修改，请等保存完成后再保存，刚才的修改没有保存。");
}

} // namespace

NotepadManager::NotepadManager(DiskRead read, DiskWrite write, DiskKeepAside keep_aside)
    : read_(read ? std::move(read) : DiskRead(notepad_disk_read)),
      write_(write ? std::move(write) : DiskWrite(notepad_disk_write_failure)),
      keep_aside_(keep_aside ? std::move(keep_aside) : DiskKeepAside(notepad_disk_keep_aside))
{
}

bool NotepadManager::writes_refused()
{
    if (loading_) {
        save_error_ = QStringLiteral("记事本正在载入，请等列表显示后再保存，刚才的修改没有保存。");
        save_error_may_be_cipher_ = false;
        return true;
    }
    if (saving_)
        return !refuse(saving_text(), false);
    if (lent_)
        return !refuse(QStringLiteral("记事本正在准备导出，请稍等片刻再保存，刚才的修改没有保存。"), false);
    save_error_ = load_error_;
    // A notebook that no key opens may be another account's; one that cannot
    // be read at all (too large, a folder) is not a matter of the login.
    save_error_may_be_cipher_ = load_error_ == QString::fromUtf8(kNotepadCannotDecrypt);
    return load_error_.has_value();
}

QString NotepadManager::note_gone_text()
{
    return QStringLiteral("该记事已不在记事本中（已被删除），这里的修改没有保存。");
}

bool NotepadManager::refuse(const QString& why, bool cipher)
{
    save_error_ = why;
    save_error_may_be_cipher_ = cipher;
    return false;
}

bool NotepadManager::reload()
{
    begin_load();
    return finish_load(load_job()());
}

std::function<NotepadLoaded()> NotepadManager::load_job() const
{
    return [read = read_, write = write_]() -> NotepadLoaded {
        NotepadReadResult result;
        try {
            result = read();
        } catch (const std::exception& e) {
            result = {std::nullopt, QStringLiteral("读取记事本失败：%1").arg(QString::fromUtf8(e.what()))};
        }
        if (!result.notes || !result.notes->is_array()) {
            const QString text = result.err.value_or(QString());
            return {std::nullopt, text.isEmpty() ? QStringLiteral("读取记事本失败") : text};
        }
        NotepadLoaded loaded{std::move(result.notes), QString()};
        ensure_unique_ids(*loaded.notes);
        // Not begun once the program is closing: the next load rewrites it.
        const bool closing = QThread::currentThread()->isInterruptionRequested();
        if (!closing && result.err && *result.err == QString::fromUtf8(kNotepadPlainMarker)) {
            // A legacy plain file is rewritten encrypted; a failure keeps it for the next load.
            try {
                write(*loaded.notes);
            } catch (const std::exception&) {
                _log_exc_once(QStringLiteral("NotepadManager.load.rewrite_plain"));
            }
        }
        return loaded;
    };
}

void NotepadManager::begin_load()
{
    loading_ = true;
}

bool NotepadManager::finish_load(NotepadLoaded loaded, Json* replaced)
{
    loading_ = false;
    if (!loaded.notes) {
        load_error_ = loaded.err;
        return false;
    }
    if (replaced)
        *replaced = std::move(*notes_);
    *notes_ = std::move(*loaded.notes);
    load_error_.reset();
    return true;
}

bool NotepadManager::save()
{
    if (writes_refused())
        return false;
    return save_or_undo({});
}

NotepadManager::SaveJob NotepadManager::save_job() const
{
    return [notes = std::shared_ptr<const Json>(notes_), write = write_]() -> std::optional<NotepadWriteFailure> {
        try {
            return write(*notes);
        } catch (const std::exception& e) {
            _log_exc(QStringLiteral("NotepadManager.save"));
            return NotepadWriteFailure(QStringLiteral("保存记事本失败：%1").arg(QString::fromUtf8(e.what())));
        }
    };
}

bool NotepadManager::refuse_failed(const NotepadWriteFailure& failed)
{
    // The disk's own refusals (full, read-only, the bound) are not a matter
    // of the login; anything else may be the encryption.
    return refuse(failed.text, !failed.on_disk);
}

bool NotepadManager::save_or_undo(std::function<void()> undo)
{
    if (!runner_ || !text_exceeds(*notes_, kForegroundSaveBytes)) {
        std::optional<NotepadWriteFailure> failed;
        // The file's write itself leaves for the line: a slow disk never
        // holds the window. How it ended comes back to this thread.
        const std::weak_ptr<int> alive = alive_;
        const int handed = save_data_in_line([&] { failed = save_job()(); },
                                             [this, alive](std::exception_ptr error) {
                                                 QCoreApplication* app = QCoreApplication::instance();
                                                 if (!app)
                                                     return;
                                                 QMetaObject::invokeMethod(
                                                     app,
                                                     [this, alive, error] {
                                                         if (!alive.expired())
                                                             end_line_save(error);
                                                     },
                                                     Qt::QueuedConnection);
                                             });
        if (failed) {
            if (undo)
                undo();
            return refuse_failed(*failed);
        }
        for (int i = 0; i < handed; ++i)
            line_undos_.push_back(i == 0 ? std::move(undo) : std::function<void()>());
        line_saves_ += handed;
        return true;
    }
    saving_ = true;
    undo_ = std::move(undo);
    runner_(save_job(), [this](std::optional<NotepadWriteFailure> failed) { end_save(std::move(failed)); });
    return true;
}

void NotepadManager::end_save(std::optional<NotepadWriteFailure> failed)
{
    saving_ = false;
    const std::function<void()> undo = std::exchange(undo_, nullptr);
    if (failed) {
        if (undo)
            undo();
        refuse_failed(*failed);
    } else {
        save_error_.reset();
        save_error_may_be_cipher_ = false;
    }
    if (failed)
        unwritten_ = true;
    tell_waiters_if_settled();
}

void NotepadManager::end_line_save(const std::exception_ptr& error)
{
    // The writes of the file end in the order they were asked.
    std::function<void()> undo;
    if (!line_undos_.empty()) {
        undo = std::move(line_undos_.front());
        line_undos_.pop_front();
    }
    line_saves_ = std::max(0, line_saves_ - 1);
    if (!error) {
        // This write holds every change before it: none of them is lost.
        unlanded_.clear();
    } else {
        unlanded_.push_back(std::move(undo));
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            line_failure_ = notepad_disk_failure_of(e);
        } catch (...) {
            line_failure_ = NotepadWriteFailure(QStringLiteral("保存记事本失败"));
        }
    }
    if (!being_written() && !unlanded_.empty()) {
        // The file holds what it held before these changes: the list goes
        // back to it, newest first, and the windows that asked still hold
        // what was typed.
        for (auto it = unlanded_.rbegin(); it != unlanded_.rend(); ++it)
            if (*it)
                (*it)();
        unlanded_.clear();
        unwritten_ = true;
        refuse_failed(line_failure_.value_or(NotepadWriteFailure(QStringLiteral("保存记事本失败"))));
    }
    tell_waiters_if_settled();
}

void NotepadManager::tell_waiters_if_settled()
{
    if (being_written())
        return;
    const bool written = !std::exchange(unwritten_, false);
    std::vector<std::function<void(bool)>> waiters;
    waiters.swap(written_waiters_);
    for (auto& waiter : waiters)
        waiter(written);
}

std::shared_ptr<const Json> NotepadManager::lend_for_copy()
{
    lent_ = true;
    return notes_;
}

void NotepadManager::end_copy()
{
    lent_ = false;
}

void NotepadManager::when_written(std::function<void(bool written)> fn)
{
    if (being_written())
        written_waiters_.push_back(std::move(fn));
    else
        fn(true);
}

NotepadTakeOver NotepadManager::take_over()
{
    if (list_in_use())
        return {saving_text(), QString()};
    // What cannot be opened now may open again with the right key: it is
    // never replaced without a copy.
    NotepadKeptCopy kept;
    try {
        kept = keep_aside_();
    } catch (const std::exception& e) {
        kept.err = QString::fromUtf8(e.what());
    }
    if (kept.err)
        return {kept.err, QString()};
    *notes_ = Json::array();
    load_error_.reset();
    try {
        std::optional<NotepadWriteFailure> failed;
        save_data_in_line([&] { failed = write_(*notes_); });
        return {failed ? std::optional<QString>(failed->text) : std::nullopt, kept.path};
    } catch (const std::exception& e) {
        return {QStringLiteral("保存记事本失败：%1").arg(QString::fromUtf8(e.what())), kept.path};
    }
}

qint64 NotepadManager::next_id() const
{
    qint64 largest = 0;
    for (const Json& note : *notes_) {
        if (const auto id = note_id(note))
            largest = std::max(largest, *id);
    }
    return largest + 1;
}

int NotepadManager::index_of(qint64 nid) const
{
    const Json& notes = *notes_;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (note_id(notes[i]) == nid)
            return static_cast<int>(i);
    }
    return -1;
}

const Json* NotepadManager::find_note(qint64 nid) const
{
    const int index = index_of(nid);
    return index < 0 ? nullptr : &(*notes_)[static_cast<size_t>(index)];
}

bool NotepadManager::save_or_restore(size_t index, Json before)
{
    return save_or_undo([this, index, before = std::move(before)]() mutable { (*notes_)[index] = std::move(before); });
}

std::optional<Json> NotepadManager::add_note(const QString& title, const QString& content)
{
    if (writes_refused())
        return std::nullopt;
    Json record = Json::object();
    record["id"] = next_id();
    record["title"] = utf8(title);
    record["content"] = utf8(content);
    record["created"] = utf8(now_text());
    notes_->push_back(record);
    if (save_or_undo([this] { notes_->erase(notes_->end() - 1); }))
        return record;
    return std::nullopt;
}

int NotepadManager::add_notes_bulk(const std::vector<NoteImportItem>& items)
{
    return add_import(prepare_import(items));
}

NoteImportBatch NotepadManager::prepare_import(const std::vector<NoteImportItem>& items)
{
    NoteImportBatch batch;
    batch.read = static_cast<int>(items.size());
    for (const NoteImportItem& item : items) {
        if (item.title.isEmpty() && item.content.isEmpty())
            continue;
        // The fields in the order every note is written; the id is given when added.
        Json record = Json::object();
        record["id"] = 0;
        record["title"] = utf8(item.title);
        record["content"] = utf8(item.content);
        record["created"] = utf8(item.created);
        batch.records.push_back(std::move(record));
    }
    return batch;
}

int NotepadManager::add_import(NoteImportBatch batch)
{
    if (writes_refused() || batch.records.empty()) {
        dropped_ = std::move(batch.records);
        return 0;
    }
    const qint64 base = next_id() - 1;
    const std::string now = utf8(now_text());
    qint64 offset = 0;
    for (Json& record : batch.records) {
        record["id"] = base + ++offset;
        if (record["created"].get_ref<const std::string&>().empty())
            record["created"] = now;
        notes_->push_back(std::move(record));
    }
    const auto added = static_cast<std::ptrdiff_t>(offset);
    const auto undo = [this, added] {
        Json removed = Json::array();
        for (auto it = notes_->end() - added; it != notes_->end(); ++it)
            removed.push_back(std::move(*it));
        notes_->erase(notes_->end() - added, notes_->end());
        dropped_ = std::move(removed);
    };
    if (save_or_undo(undo))
        return static_cast<int>(added);
    return 0;
}

bool NotepadManager::update_note(qint64 nid, const Json& fields)
{
    if (writes_refused() || !fields.is_object())
        return false;
    const int index = index_of(nid);
    if (index < 0)
        return refuse(note_gone_text(), false);
    Json& note = (*notes_)[static_cast<size_t>(index)];
    if (_note_is_locked(note))
        return refuse(QStringLiteral("该记事已被加密，这里的修改没有保存；请解密后再编辑。"), false);
    Json before = note;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        note[it.key()] = it.value();
    return save_or_restore(static_cast<size_t>(index), std::move(before));
}

bool NotepadManager::delete_note(qint64 nid)
{
    return delete_notes({nid}) == 1;
}

int NotepadManager::delete_notes(const std::vector<qint64>& ids)
{
    if (writes_refused())
        return 0;
    // One pass however many go: erasing one by one from a list at the
    // file's bound would move the rest of it once per note.
    const std::set<qint64> doomed(ids.begin(), ids.end());
    Json kept = Json::array();
    std::vector<std::pair<size_t, Json>> removed; // with their positions, in order
    for (size_t i = 0; i < notes_->size(); ++i) {
        Json& note = (*notes_)[i];
        const auto id = note_id(note);
        if (id && doomed.count(*id))
            removed.emplace_back(i, std::move(note));
        else
            kept.push_back(std::move(note));
    }
    *notes_ = std::move(kept);
    if (removed.empty())
        return refuse(note_gone_text(), false);
    const int count = static_cast<int>(removed.size());
    const bool saved = save_or_undo([this, removed = std::move(removed)]() mutable {
        Json restored = Json::array();
        size_t next_kept = 0;
        auto next_removed = removed.begin();
        const size_t total = notes_->size() + removed.size();
        for (size_t position = 0; position < total; ++position) {
            if (next_removed != removed.end() && next_removed->first == position)
                restored.push_back(std::move((next_removed++)->second));
            else
                restored.push_back(std::move((*notes_)[next_kept++]));
        }
        *notes_ = std::move(restored);
    });
    return saved ? count : 0;
}

} // namespace brindle
