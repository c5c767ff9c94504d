// The workbook of an import, read on a worker: at the store's bound the
// reader takes the GUI thread most of a second, and making the notes'
// records a tenth more.
#include "notepad/ui/notepad_feature.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "notepad/notes_workbook.h"
#include "notepad/ui/notes_busy_box.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

namespace brindle {

void NotepadFeature::read_workbook_in_background(const QString& path, std::function<void(NotesWorkbookRead)> then)
{
    const quint64 generation = ++import_generation_;
    reading_workbook_ = true;
    if (!import_busy_) {
        import_busy_ = new NotesBusyBox(_busy_box_parent(), QStringLiteral("正在读取 Excel"),
                                        QStringLiteral("正在读取 Excel 文件中的记事…（记事较多时需要一些时间）"));
    }
    const QPointer<NotepadFeature> guard(this);
    GuardedThread* thread = GuardedThread::create([path, guard, generation, then = std::move(then)] {
        auto read = std::make_shared<NotesWorkbookRead>();
        try {
            read->batch = NotepadManager::prepare_import(notepad_read_xlsx(path));
        } catch (const std::exception& e) {
            read->error = QString::fromUtf8(e.what());
        }
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [guard, generation, then, read] {
                    if (!guard || generation != guard->import_generation_)
                        return;
                    guard->reading_workbook_ = false;
                    if (guard->import_busy_)
                        guard->import_busy_->end();
                    guard->import_busy_ = nullptr;
                    then(std::move(*read));
                },
                Qt::QueuedConnection);
        }
    });
    thread->setObjectName(QStringLiteral("notepad-import"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    start_thread(thread);
}

} // namespace brindle
