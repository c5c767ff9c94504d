#include "notepad/ui/notepad_feature.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/config.h"
#include "Calendar/core/exit_deadline.h"
#include "Calendar/core/notepad_disk_store.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "notepad/note_record.h"
#include "notepad/ui/note_editor_window.h"
#include "notepad/ui/notes_busy_box.h"
#include "notepad/ui/notes_free_elsewhere.h"
#include "notepad/ui/notes_manager_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QPushButton>

#include <memory>
#include <utility>

namespace brindle {

namespace {

// Truth of a configuration value as the settings file may hold it.
bool truthy(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string() || value.is_array() || value.is_object())
        return !value.empty() && !(value.is_string() && value.get<std::string>().empty());
    return false;
}

} // namespace

QString note_window_key(const std::optional<Json>& note)
{
    if (note) {
        if (const auto id = note_id(*note))
            return QString::number(*id);
    }
    return QStringLiteral("__new__");
}

NotepadFeature::NotepadFeature(NotepadHost host, std::unique_ptr<NotepadCloudPort> cloud,
                               NotepadManager::DiskRead read_notes, NotepadManager::DiskWrite write_notes)
    : host_(std::move(host)), notepad_manager_(std::move(read_notes), std::move(write_notes)),
      cloud_(cloud ? std::move(cloud) : make_absent_notepad_cloud())
{
    notepad_manager_.set_save_runner(
        [this](NotepadManager::SaveJob job, NotepadManager::SaveEnd end) { run_save(std::move(job), std::move(end)); });
}

NotepadFeature::~NotepadFeature()
{
    // Free-standing windows hold this object; they go with it.
    for (auto& [key, window] : note_edit_wins_) {
        if (window)
            delete window.data();
    }
    if (notepad_win_)
        delete notepad_win_.data();
    if (load_busy_)
        delete load_busy_.data();
    if (export_busy_)
        delete export_busy_.data();
    if (import_busy_)
        delete import_busy_.data();
    if (key_busy_)
        delete key_busy_.data();
}

void NotepadFeature::defer(const QString& key, std::function<void()> fn)
{
    if (host_.defer)
        host_.defer(0, std::move(fn), key);
    else
        fn();
}

bool NotepadFeature::require_login()
{
    if (cloud_->present() && cloud_->is_logged_in())
        return true;
    ZhMessageBox::information(
        host_.main_window, QStringLiteral("需要登录"),
        QStringLiteral("记事本功能需要登录云端账号后才能使用。\n请先点击标题栏左侧的登录圆点完成登录。"));
    return false;
}

void NotepadFeature::open_notepad_manager()
{
    defer(QStringLiteral("notepad_mgr"), [this] { _open_notepad_manager_now(); });
}

void NotepadFeature::run_save(NotepadManager::SaveJob job, NotepadManager::SaveEnd end)
{
    if (notepad_win_)
        notepad_win_->show_saving(true);
    // The job owns the list it writes: when the feature goes first, the
    // file is still written whole and only the outcome is dropped.
    const QPointer<NotepadFeature> guard(this);
    auto held = std::make_shared<NotepadManager::SaveJob>(std::move(job));
    GuardedThread* thread = GuardedThread::create([held, guard, end = std::move(end)] {
        std::optional<NotepadWriteFailure> failed;
        {
            // The process's end waits for what the user made to be written.
            const ExitSaveHold writing;
            failed = std::exchange(*held, nullptr)(); // the list's last holder may be here: freed here
        }
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [guard, end, failed] {
                    if (guard)
                        guard->on_save_written(end, failed);
                },
                Qt::QueuedConnection);
        }
    });
    thread->setObjectName(QStringLiteral("notepad-save"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    start_thread(thread);
}

void NotepadFeature::on_save_written(const NotepadManager::SaveEnd& end, std::optional<NotepadWriteFailure> failed)
{
    const bool undone = failed.has_value();
    end(std::move(failed));
    free_notes_elsewhere(notepad_manager_.take_dropped());
    if (notepad_win_) {
        notepad_win_->show_saving(false);
        // The change the list showed at once is put back.
        if (undone)
            notepad_win_->refresh_table();
    }
    start_deferred_load();
}

void NotepadFeature::start_deferred_load()
{
    if (!notepad_manager_.list_in_use() && std::exchange(load_deferred_, false))
        start_load_worker();
}

QWidget* NotepadFeature::_busy_box_parent() const
{
    return notepad_win_ ? static_cast<QWidget*>(notepad_win_.data()) : host_.main_window;
}

void NotepadFeature::load_notes(std::function<void(bool ok)> then)
{
    if (then)
        load_waiters_.push_back(std::move(then));
    notepad_manager_.begin_load();
    if (!load_busy_) {
        load_busy_ = new NotesBusyBox(_busy_box_parent(), QStringLiteral("正在载入记事本"),
                                      QStringLiteral("正在读取并解密本地记事本…（记事较多时需要几秒）"));
    }
    // A save being written reads the list this read replaces, and writes
    // the file it reads; a copy for an export reads the list too: the read
    // starts once they are done.
    if (notepad_manager_.list_in_use()) {
        load_deferred_ = true;
        return;
    }
    start_load_worker();
}

void NotepadFeature::start_load_worker()
{
    const quint64 generation = ++load_generation_;
    // The job owns copies of the disk functions only: when the feature or
    // the program goes first, its result is dropped on arrival.
    const QPointer<NotepadFeature> guard(this);
    GuardedThread* thread = GuardedThread::create([job = notepad_manager_.load_job(), guard, generation] {
        auto loaded = std::make_shared<NotepadLoaded>(job());
        // Told in the question that follows a failure; it reads the files again.
        auto cause = std::make_shared<QString>(loaded->notes ? QString() : notepad_disk_unreadable_cause());
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [guard, generation, loaded, cause] {
                    if (guard)
                        guard->on_notes_loaded(generation, std::move(*loaded), *cause);
                    else if (loaded->notes)
                        free_notes_elsewhere(std::move(*loaded->notes));
                },
                Qt::QueuedConnection);
        }
    });
    thread->setObjectName(QStringLiteral("notepad-load"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    start_thread(thread);
}

void NotepadFeature::on_notes_loaded(quint64 generation, NotepadLoaded loaded, const QString& cause)
{
    if (generation != load_generation_) {
        // A newer load is on its way with the file as it is now.
        if (loaded.notes)
            free_notes_elsewhere(std::move(*loaded.notes));
        return;
    }
    Json replaced;
    const bool ok = notepad_manager_.finish_load(std::move(loaded), &replaced);
    free_notes_elsewhere(std::move(replaced));
    unreadable_cause_ = cause;
    if (load_busy_) {
        load_busy_->end();
        load_busy_ = nullptr;
    }
    // An open manager lists the list just installed, whoever asked for the read.
    if (ok && notepad_win_)
        notepad_win_->refresh_table();
    std::vector<std::function<void(bool)>> waiters;
    waiters.swap(load_waiters_);
    for (auto& waiter : waiters)
        waiter(ok);
}

QWidget* NotepadFeature::load_busy_box() const
{
    return load_busy_.data();
}

void NotepadFeature::_open_notepad_manager_now()
{
    if (!require_login())
        return;
    const QPointer<NotepadFeature> guard(this);
    // The turn that takes in a large notebook does nothing else: the window
    // is built on the next turn and shown on the one after, so none of the
    // three holds the window for long.
    auto show = [guard](bool ok) {
        if (!guard)
            return;
        guard->manager_opening_ = true;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, ok] {
                if (guard)
                    guard->show_manager_after_load(ok);
            },
            Qt::QueuedConnection);
    };
    // Asked again while the notebook is being read: the read under way serves.
    if (notepad_manager_.loading()) {
        load_waiters_.push_back(std::move(show));
        if (load_busy_)
            load_busy_->raise();
        return;
    }
    // Asked again while the window it read for is being built: that window serves.
    if (manager_opening_)
        return;
    load_notes(std::move(show));
}

void NotepadFeature::show_manager_after_load(bool ok)
{
    if (!ok) {
        manager_opening_ = false;
        // The question opens with "cannot be decrypted"; what follows is why,
        // as far as the files tell, rather than the load error's same opening.
        const QString cause = unreadable_cause_;
        const int answer = ZhMessageBox::question(
            host_.main_window, QStringLiteral("记事本无法解密"),
            QStringLiteral(
                "本地记事本数据无法用当前账号解密：\n%1\n\n是否清空本地记事本，并以当前账号开始全新的记事本？\n"
                "（原账号数据可在登录原账号后，通过「下载」从云端取回）")
                .arg(cause),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        const NotepadTakeOver cleared = notepad_manager_.take_over();
        if (cleared.err) {
            ZhMessageBox::warning(host_.main_window, QStringLiteral("保存失败"), *cleared.err);
            return;
        }
        if (!cleared.kept_copy.isEmpty()) {
            // Notes never uploaded live only in that copy.
            ZhMessageBox::information(
                host_.main_window, QStringLiteral("原记事本已另存"),
                QStringLiteral("本地记事本已清空，原记事本文件已另存为：\n%1\n\n"
                               "找回原来的密钥文件或登录原账号后，把该文件改名为 notepad.json 即可取回原来的记事。")
                    .arg(QDir::toNativeSeparators(cleared.kept_copy)));
        }
    }
    // A window built and not yet shown is shown here, ahead of its turn.
    if (notepad_win_) {
        manager_opening_ = false;
        notepad_win_->show();
        notepad_win_->raise();
        notepad_win_->activateWindow();
        return;
    }
    auto* window = new NotesManagerWindow(*this);
    notepad_win_ = window;
    connect(window, &QDialog::finished, this, &NotepadFeature::_clear_notepad_win_ref);
    window->refresh_table();
    QMetaObject::invokeMethod(
        window,
        [this, window] {
            manager_opening_ = false;
            window->show();
        },
        Qt::QueuedConnection);
}

void NotepadFeature::_clear_notepad_win_ref()
{
    notepad_win_ = nullptr;
}

NotesManagerWindow* NotepadFeature::notepad_window() const
{
    return notepad_win_.data();
}

QWidget* NotepadFeature::_notepad_msg_parent() const
{
    return notepad_win_.data();
}

void NotepadFeature::notepad_edit_dialog(std::optional<Json> note, std::function<void()> on_saved,
                                         std::optional<NoteLockContext> lock_ctx)
{
    const QString key = QStringLiteral("notepad_edit_%1").arg(note_window_key(note));
    defer(key, [this, note = std::move(note), on_saved = std::move(on_saved), lock_ctx = std::move(lock_ctx)] {
        _open_notepad_edit_dialog_now(note, on_saved, lock_ctx);
    });
}

void NotepadFeature::_open_notepad_edit_dialog_now(std::optional<Json> note, std::function<void()> on_saved,
                                                   std::optional<NoteLockContext> lock_ctx)
{
    if (!require_login())
        return;
    const QString key = note_window_key(note);
    if (NoteEditorWindow* open = editor_window(key)) {
        if (open->isVisible()) {
            open->raise();
            open->activateWindow();
            return;
        }
    }
    note_edit_wins_.erase(key);
    auto* window = new NoteEditorWindow(*this, std::move(note), std::move(on_saved), std::move(lock_ctx));
    register_editor(key, window);
    window->show();
    window->raise();
    window->activateWindow();
}

NoteEditorWindow* NotepadFeature::editor_window(const QString& key) const
{
    const auto it = note_edit_wins_.find(key);
    return it == note_edit_wins_.end() ? nullptr : it->second.data();
}

void NotepadFeature::register_editor(const QString& key, NoteEditorWindow* window)
{
    note_edit_wins_[key] = window;
}

void NotepadFeature::unregister_editor(const QString& key, NoteEditorWindow* window)
{
    const auto it = note_edit_wins_.find(key);
    if (it != note_edit_wins_.end() && (it->second == window || it->second.isNull()))
        note_edit_wins_.erase(it);
}

void NotepadFeature::_close_note_edit_win(const QString& key)
{
    const auto it = note_edit_wins_.find(key);
    if (it == note_edit_wins_.end())
        return;
    QPointer<NoteEditorWindow> window = it->second;
    note_edit_wins_.erase(it);
    if (window)
        window->reject();
}

void NotepadFeature::set_notepad_button(QPushButton* button)
{
    notepad_btn_ = button;
}

void NotepadFeature::save_migrated_settings(Config& config)
{
    // Written off the GUI thread; on a failure the change is kept in memory:
    // the next save of the settings writes it, or it runs again next time.
    const auto save = [&config] {
        save_setting_later([&config] { config.save(); },
                           [](std::exception_ptr error) {
                               if (error)
                                   _log_exc_once(QStringLiteral("NotepadFeature.save_migrated_settings"), error);
                           });
    };
    if (host_.write_later)
        host_.write_later(save);
    else
        save();
}

void NotepadFeature::update_notepad_btn_visibility()
{
    if (!notepad_btn_ || !host_.config)
        return;
    Config& config = *host_.config;
    if (!truthy(config.get("notepad_btn_v102_migrated", false))) {
        try {
            config.put("show_notepad_btn", true);
            config.put("notepad_btn_v102_migrated", true);
            save_migrated_settings(config);
        } catch (const std::exception&) {
            // The button rule still applies below; the migration runs again next time.
            _log_exc_once(QStringLiteral("NotepadFeature.update_notepad_btn_visibility"));
        }
    }
    notepad_btn_->setVisible(truthy(config.get("show_notepad_btn", true)));
}

} // namespace brindle

#include "moc_notepad_feature.cpp"
