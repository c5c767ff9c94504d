#pragma once
// Every modal dialog of the program runs through exec_dialog: a heap dialog,
// run once, then released with deleteLater whether exec returned or threw.
// Tests install an answer hook that replaces the modal run, so that no dialog
// blocks an offscreen test.
#include <functional>

class QDialog;

namespace brindle {

// Runs `dialog` modally (or hands it to the answer hook), schedules it for
// deletion and returns the modal result. Read what is needed from the dialog
// before returning to the event loop.
int exec_dialog(QDialog* dialog);

// As exec_dialog, but the dialog is shown without blocking the program's
// other windows: the caller still waits, in an event loop of its own, until
// the dialog is finished (or destroyed with its parent).
int exec_dialog_modeless(QDialog* dialog);

// Test hook: called in place of the modal run with the fully built dialog;
// it ends the dialog (clicks a button, accept(), reject(), done(r)) and
// exec_dialog returns dialog->result(). An empty function removes the hook.
using DialogAnswerHook = std::function<void(QDialog& dialog)>;
void set_dialog_answer_hook(DialogAnswerHook hook);

} // namespace brindle
