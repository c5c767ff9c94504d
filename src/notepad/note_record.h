#pragma once
// Field access on NoteRecord objects (JSON objects in the notes list). The
// store keeps every field of a record, known or not; these helpers read the
// few the notepad uses without trusting their types.
#include "Calendar/core/json_io.h"

#include <QString>

#include <optional>

namespace brindle {

// The note's id when it is a whole number.
std::optional<qint64> note_id(const Json& note);
// A text field: the text itself, "" when absent, null or not an object;
// numbers and other values in their JSON form.
QString note_text(const Json& note, const char* field);
// True when the note's "locked" field is present and true.
bool _note_is_locked(const Json& note);

} // namespace brindle
