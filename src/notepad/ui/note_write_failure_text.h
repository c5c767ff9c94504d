#pragma once
// The words for a note write the store refused or could not save. The
// dialogs' own texts guess at the login or the encryption module; that guess
// is said only where the cause may lie there, with the store's cause after
// it. Where the cause is known to be another (a full or read-only disk, a
// bound, a note changed in another window) that cause is said instead.
#include <QString>

namespace brindle {

class NotepadManager;

struct NoteFailureWords {
    QString guess; // the dialog's own text, blaming the login or the encryption
    QString lead;  // what opens the known cause when the guess is left out
    QString gap;   // between the guess and the store's cause
};

QString note_write_failure_text(const NotepadManager& store, const NoteFailureWords& words);

} // namespace brindle
