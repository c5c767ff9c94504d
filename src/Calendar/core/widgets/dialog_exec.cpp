#include "Calendar/core/widgets/dialog_exec.h"

#include <QDialog>
#include <QPointer>
#include <mutex>

namespace brindle {
namespace {

std::mutex g_hook_lock;
DialogAnswerHook g_hook;

DialogAnswerHook current_hook()
{
    std::lock_guard<std::mutex> guard(g_hook_lock);
    return g_hook;
}

int run_modal(QDialog* dialog)
{
    if (DialogAnswerHook hook = current_hook()) {
        hook(*dialog);
        return dialog->result();
    }
    return dialog->exec();
}

} // namespace

int exec_dialog(QDialog* dialog)
{
    QPointer<QDialog> guard(dialog);
    try {
        const int result = run_modal(dialog);
        if (guard)
            guard->deleteLater();
        return result;
    } catch (...) {
        if (guard)
            guard->deleteLater();
        throw;
    }
}

void set_dialog_answer_hook(DialogAnswerHook hook)
{
    std::lock_guard<std::mutex> guard(g_hook_lock);
    g_hook = std::move(hook);
}

} // namespace brindle
