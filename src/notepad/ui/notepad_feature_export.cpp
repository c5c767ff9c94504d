// The notes manager's workbook export, written on a worker: at the store's
// bound the workbook takes the writer several seconds.
#include "notepad/ui/notepad_feature.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "notepad/ui/notes_busy_box.h"
#include "notepad/ui/notes_manager_window.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

namespace brindle {

void NotepadFeature::export_notes_in_background(const QString& path, const QString& password,
                                                std::function<void(const NotesExportOutcome&)> then)
{
    exporting_ = true;
    export_busy_ = new NotesBusyBox(_busy_box_parent(), QStringLiteral("正在导出记事本"),
                                    QStringLiteral("正在把记事写入 Excel 文件…（记事较多时需要一些时间）"));

    // The job copies the list and frees its copy itself: tens of thousands
    // of notes take the GUI thread a while to copy and to free. Writes wait
    // for the copy only, not for the workbook.
    const QPointer<NotepadFeature> guard(this);
    auto lent = std::make_shared<std::shared_ptr<const Json>>(notepad_manager_.lend_for_copy());
    GuardedThread* thread = GuardedThread::create([lent, path, password, guard, then = std::move(then)] {
        Json notes = *std::exchange(*lent, nullptr);
        QCoreApplication* app = QCoreApplication::instance();
        if (app) {
            QMetaObject::invokeMethod(
                app,
                [guard] {
                    if (!guard)
                        return;
                    guard->notepad_manager_.end_copy();
                    guard->start_deferred_load();
                },
                Qt::QueuedConnection);
        }
        NotesExportOutcome outcome;
        try {
            outcome.result = notepad_export_xlsx(notes, path, password);
        } catch (const std::exception& e) {
            outcome.error = QString::fromUtf8(e.what());
        }
        notes = Json();
        if (app) {
            QMetaObject::invokeMethod(
                app,
                [guard, then, outcome] {
                    if (!guard)
                        return;
                    guard->exporting_ = false;
                    if (guard->export_busy_)
                        guard->export_busy_->end();
                    guard->export_busy_ = nullptr;
                    then(outcome);
                },
                Qt::QueuedConnection);
        }
    });
    thread->setObjectName(QStringLiteral("notepad-export"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    start_thread(thread);
}

QWidget* NotepadFeature::export_busy_box() const
{
    return export_busy_.data();
}

} // namespace brindle
