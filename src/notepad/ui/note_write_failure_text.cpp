#include "notepad/ui/note_write_failure_text.h"

#include "notepad/notepad_manager.h"

namespace brindle {

QString note_write_failure_text(const NotepadManager& store, const NoteFailureWords& words)
{
    const auto& why = store.save_error();
    if (!why)
        return words.guess;
    if (store.save_error_may_be_cipher())
        return words.guess + words.gap + *why;
    return words.lead + *why;
}

} // namespace brindle
