// The note key of a lock dialog's password, derived on a worker: the
// 200,000 rounds of PBKDF2 would hold the GUI thread a tenth of a second.
#include "notepad/ui/notepad_feature.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "notepad/note_lock_crypto.h"
#include "notepad/ui/notes_busy_box.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace brindle {

void NotepadFeature::drop_note_key()
{
    ++key_generation_;
    if (key_busy_)
        key_busy_->end();
    key_busy_ = nullptr;
}

void NotepadFeature::derive_note_key(QDialog* asker, const QString& password, const QByteArray& salt,
                                     std::function<void(std::optional<QByteArray> key)> then)
{
    drop_note_key();
    const quint64 generation = key_generation_;
    key_busy_ =
        new NotesBusyBox(asker, QStringLiteral("正在核对密码"), QStringLiteral("正在由密码计算这条记事的密钥…"));
    // A dialog closed meanwhile was given up: its key changes nothing.
    connect(asker, &QDialog::finished, this, [this, generation] {
        if (generation == key_generation_)
            drop_note_key();
    });

    // The job owns copies of the password and the salt only; the note is
    // read again when the key is in, as it stands then.
    const QPointer<NotepadFeature> guard(this);
    const QPointer<QDialog> asking(asker);
    GuardedThread* thread = GuardedThread::create([password, salt, guard, asking, generation, then = std::move(then)] {
        std::optional<QByteArray> key;
        try {
            key = _note_pbkdf2_key(password, salt);
        } catch (const std::exception&) {
            key.reset(); // told by the dialog as a key it could not make
        }
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [guard, asking, generation, then, key] {
                    if (!guard || generation != guard->key_generation_)
                        return;
                    guard->drop_note_key();
                    if (asking)
                        then(key);
                },
                Qt::QueuedConnection);
        }
    });
    thread->setObjectName(QStringLiteral("notepad-key"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    start_thread(thread);
}

} // namespace brindle
