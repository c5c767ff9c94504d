#include "notepad/notepad_manager.h"

#include "notepad/note_record.h"

#include <QDateTime>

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

} // namespace

NotepadManager::NotepadManager(DiskRead read, DiskWrite write)
    : read_(read ? std::move(read) : DiskRead(notepad_disk_read)),
      write_(write ? std::move(write) : DiskWrite(notepad_disk_write))
{
}

bool NotepadManager::reload()
{
    NotepadReadResult result;
    try {
        result = read_();
    } catch (const std::exception& e) {
        result = {std::nullopt, QStringLiteral("读取记事本失败：%1").arg(QString::fromUtf8(e.what()))};
    }
    if (!result.notes || !result.notes->is_array()) {
        const QString text = result.err.value_or(QString());
        _load_error = text.isEmpty() ? QStringLiteral("读取记事本失败") : text;
        return false;
    }
    notes = std::move(*result.notes);
    _load_error.reset();
    _ensure_ids();
    if (result.err && *result.err == QString::fromUtf8(kNotepadPlainMarker)) {
        // A legacy plain file is rewritten encrypted; a failure keeps it for the next load.
        try {
            write_(notes);
        } catch (const std::exception&) {
        }
    }
    return true;
}

bool NotepadManager::save()
{
    if (_load_error)
        return false;
    try {
        return !write_(notes).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<QString> NotepadManager::take_over()
{
    notes = Json::array();
    _load_error.reset();
    try {
        return write_(notes);
    } catch (const std::exception& e) {
        return QStringLiteral("保存记事本失败：%1").arg(QString::fromUtf8(e.what()));
    }
}

void NotepadManager::_ensure_ids()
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

qint64 NotepadManager::next_id() const
{
    qint64 largest = 0;
    for (const Json& note : notes) {
        if (const auto id = note_id(note))
            largest = std::max(largest, *id);
    }
    return largest + 1;
}

int NotepadManager::index_of(qint64 nid) const
{
    for (size_t i = 0; i < notes.size(); ++i) {
        if (note_id(notes[i]) == nid)
            return static_cast<int>(i);
    }
    return -1;
}

const Json* NotepadManager::find_note(qint64 nid) const
{
    const int index = index_of(nid);
    return index < 0 ? nullptr : &notes[static_cast<size_t>(index)];
}

bool NotepadManager::save_or_restore(size_t index, Json before)
{
    if (save())
        return true;
    notes[index] = std::move(before);
    return false;
}

std::optional<Json> NotepadManager::add_note(const QString& title, const QString& content)
{
    if (_load_error)
        return std::nullopt;
    Json record = Json::object();
    record["id"] = next_id();
    record["title"] = utf8(title);
    record["content"] = utf8(content);
    record["created"] = utf8(now_text());
    notes.push_back(record);
    if (save())
        return notes.back();
    notes.erase(notes.end() - 1);
    return std::nullopt;
}

int NotepadManager::add_notes_bulk(const std::vector<NoteImportItem>& items)
{
    if (_load_error)
        return 0;
    std::vector<const NoteImportItem*> kept;
    for (const NoteImportItem& item : items) {
        if (!item.title.isEmpty() || !item.content.isEmpty())
            kept.push_back(&item);
    }
    if (kept.empty())
        return 0;
    const qint64 base = next_id() - 1;
    const QString now = now_text();
    qint64 offset = 0;
    for (const NoteImportItem* item : kept) {
        Json record = Json::object();
        record["id"] = base + ++offset;
        record["title"] = utf8(item->title);
        record["content"] = utf8(item->content);
        record["created"] = utf8(item->created.isEmpty() ? now : item->created);
        notes.push_back(std::move(record));
    }
    if (save())
        return static_cast<int>(kept.size());
    notes.erase(notes.end() - static_cast<std::ptrdiff_t>(kept.size()), notes.end());
    return 0;
}

bool NotepadManager::update_note(qint64 nid, const Json& fields)
{
    if (_load_error || !fields.is_object())
        return false;
    const int index = index_of(nid);
    if (index < 0)
        return false;
    Json& note = notes[static_cast<size_t>(index)];
    if (_note_is_locked(note))
        return false;
    Json before = note;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        note[it.key()] = it.value();
    return save_or_restore(static_cast<size_t>(index), std::move(before));
}

bool NotepadManager::delete_note(qint64 nid)
{
    if (_load_error)
        return false;
    const int index = index_of(nid);
    if (index < 0)
        return false;
    Json removed = notes[static_cast<size_t>(index)];
    notes.erase(notes.begin() + index);
    if (save())
        return true;
    notes.insert(notes.begin() + index, std::move(removed));
    return false;
}

} // namespace brindle
