#include "Calendar/core/widgets/dialog_exec.h"

#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <mutex>
#include <optional>

namespace brindle {
namespace {

std::mutex g_hook_lock;
DialogAnswerHook g_hook;

DialogAnswerHook current_hook()
{
    std::lock_guard<std::mutex> guard(g_hook_lock);
    return g_hook;
}

// The hook's answer, when a hook is installed.
std::optional<int> hook_answer(QDialog* dialog)
{
    DialogAnswerHook hook = current_hook();
    if (!hook)
        return std::nullopt;
    hook(*dialog);
    return dialog->result();
}

int run_modal(QDialog* dialog)
{
    if (const std::optional<int> answer = hook_answer(dialog))
        return *answer;
    return dialog->exec();
}

int run_modeless(QDialog* dialog)
{
    if (const std::optional<int> answer = hook_answer(dialog))
        return *answer;
    QPointer<QDialog> alive(dialog);
    QEventLoop loop;
    QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->show();
    loop.exec(QEventLoop::DialogExec);
    return alive ? alive->result() : int(QDialog::Rejected);
}

int run_and_release(QDialog* dialog, int (*run)(QDialog*))
{
    QPointer<QDialog> guard(dialog);
    try {
        const int result = run(dialog);
        if (guard)
            guard->deleteLater();
        return result;
    } catch (...) {
        if (guard)
            guard->deleteLater();
        throw;
    }
}

} // namespace

int exec_dialog(QDialog* dialog)
{
    return run_and_release(dialog, run_modal);
}

int exec_dialog_modeless(QDialog* dialog)
{
    return run_and_release(dialog, run_modeless);
}

void set_dialog_answer_hook(DialogAnswerHook hook)
{
    std::lock_guard<std::mutex> guard(g_hook_lock);
    g_hook = std::move(hook);
}

} // namespace brindle
