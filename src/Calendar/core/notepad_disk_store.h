#pragma once
// notepad.json: the notes array, encrypted whole with the cloud module's box
// (one Fernet token, nothing around it). Files of older versions hold the
// plain JSON array; they still read and are marked so the caller rewrites
// them encrypted. Neither function throws: results carry the user's text.
#include "Calendar/core/json_io.h"

#include <QString>
#include <optional>
#include <utility>

namespace brindle {

class CryptoBoxPort;

// Error marker of a legacy unencrypted file that read correctly.
inline constexpr const char* kNotepadPlainMarker = "plain";
// Error of a file that no key of this account opens.
inline constexpr const char* kNotepadCannotDecrypt =
    "本地记事本无法用当前账号解密：\n该数据可能由其他云端账号加密，或文件已损坏。";

struct NotepadReadResult {
    std::optional<Json> notes;  // an array, or nullopt when the file cannot be used
    std::optional<QString> err; // nullopt, kNotepadPlainMarker or a text for the user
};

// The cloud module's box, or nullptr when it is absent or fails to start.
CryptoBoxPort* _notepad_crypto_box();

NotepadReadResult notepad_disk_read();

// A write of notepad.json that failed: the text for the user, and whether the
// disk refused it (full, read-only, past the bound) rather than the encryption.
struct NotepadWriteFailure {
    NotepadWriteFailure(QString why, bool refused_by_disk = false) : text(std::move(why)), on_disk(refused_by_disk) { }
    QString text;
    bool on_disk;
};

// A write of notepad.json that failed on its way to the disk, in the user's words.
NotepadWriteFailure notepad_disk_failure_of(const std::exception& error);

// nullopt on success, else why. notepad.json is replaced whole or left as it was.
std::optional<NotepadWriteFailure> notepad_disk_write_failure(const Json& notes);
// The same, with only the text for the user.
std::optional<QString> notepad_disk_write(const Json& notes);

// notepad.json kept before the notebook is cleared.
struct NotepadKeptCopy {
    QString path;               // the copy; empty when there was no file to keep
    std::optional<QString> err; // no copy could be made: the file must stay as it is
};

// Keeps notepad.json aside byte for byte as "notepad.json.corrupt-<time>",
// with a crash.log line. Never throws.
NotepadKeptCopy notepad_disk_keep_aside();

// Whether notepad.json is plainly neither an encrypted notebook nor a list
// of notes (larger than the bound, or its first bytes fit neither), found
// without reading it whole or decrypting it. Never throws.
bool notepad_disk_plainly_unreadable();

// Why notepad.json cannot be opened now, in the user's words: unreadable,
// damaged, a key file damaged or missing, or another account's data.
QString notepad_disk_unreadable_cause();

} // namespace brindle
