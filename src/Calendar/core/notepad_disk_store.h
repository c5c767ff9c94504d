#pragma once
// notepad.json: the notes array, encrypted whole with the cloud module's box
// (one Fernet token, nothing around it). Files of older versions hold the
// plain JSON array; they still read and are marked so the caller rewrites
// them encrypted. Neither function throws: results carry the user's text.
#include "Calendar/core/json_io.h"

#include <QString>
#include <optional>

namespace brindle {

class CryptoBoxPort;

// Error marker of a legacy unencrypted file that read correctly.
inline constexpr const char* kNotepadPlainMarker = "plain";

struct NotepadReadResult {
    std::optional<Json> notes;  // an array, or nullopt when the file cannot be used
    std::optional<QString> err; // nullopt, kNotepadPlainMarker or a text for the user
};

// The cloud module's box, or nullptr when it is absent or fails to start.
CryptoBoxPort* _notepad_crypto_box();

NotepadReadResult notepad_disk_read();

// nullopt on success, else a text for the user. notepad.json is replaced
// whole or left as it was.
std::optional<QString> notepad_disk_write(const Json& notes);

// notepad.json kept before the notebook is cleared.
struct NotepadKeptCopy {
    QString path;               // the copy; empty when there was no file to keep
    std::optional<QString> err; // no copy could be made: the file must stay as it is
};

// Keeps notepad.json aside byte for byte as "notepad.json.corrupt-<time>",
// with a crash.log line. Never throws.
NotepadKeptCopy notepad_disk_keep_aside();

// Why notepad.json cannot be opened now, in the user's words: unreadable,
// damaged, a key file damaged or missing, or another account's data.
QString notepad_disk_unreadable_cause();

} // namespace brindle
