#include "Calendar/core/widgets/setting_save.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/settings_file_write.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <memory>
#include <set>

namespace brindle {
namespace {

// The file that could not be written, and why, in words.
std::pair<QString, QString> file_and_cause(const std::exception& error)
{
    if (const auto* write = dynamic_cast<const FileWriteError*>(&error))
        return {QFileInfo(write->path()).fileName(), write_failure_cause(*write)};
    return {QStringLiteral("设置文件"), QString::fromUtf8(error.what())};
}

// A folder in the settings file's place was told once for the whole file
// (it says the run's changes are not kept); each setting does not repeat it.
bool told_as_blocked(const std::exception& error)
{
    const auto* write = dynamic_cast<const FileWriteError*>(&error);
    return write && write->error_number() == EISDIR && settings_file_known_blocked(write->path());
}

} // namespace

QString setting_save_cause(const std::exception& error)
{
    return file_and_cause(error).second;
}

QString setting_not_saved_text(const QString& what, const std::exception& error)
{
    const auto [file, cause] = file_and_cause(error);
    return QStringLiteral("「%1」的更改未能保存到 %2：%3\n本次运行中仍然有效，下次启动将恢复为原来的设置。")
        .arg(what, file, cause);
}

QString setting_not_saved_line(const QString& what, const std::exception& error)
{
    const auto [file, cause] = file_and_cause(error);
    return QStringLiteral("⚠ 「%1」未能保存到 %2（%3），下次启动将恢复为原来的设置").arg(what, file, cause);
}

namespace {

// The settings whose failure the user was told of: a slider dragged, or text
// typed, while the file cannot be written fails at every step, and the box
// comes once per setting until a save of it works again.
std::set<std::string>& told_keys()
{
    static std::set<std::string> told;
    return told;
}

void tell_not_saved(QWidget* parent, const std::string& key, const QString& what, const std::exception& error)
{
    if (told_as_blocked(error))
        return;
    if (told_keys().insert(key).second)
        ZhMessageBox::warning(parent, QStringLiteral("设置未保存"), setting_not_saved_text(what, error));
}

// How the writes of one change end, heard on the GUI thread; the writing
// thread only passes the pointer on.
struct SaveOutcome {
    int writes_left = 0;
    bool all_handed = false;
    std::exception_ptr error;
    std::function<void(const SaveOutcome&)> settled;

    void settle_when_done() const
    {
        if (all_handed && writes_left <= 0)
            settled(*this);
    }
};

void post_to_gui(std::function<void()> fn)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

} // namespace

void save_setting_later(const std::function<void()>& save, std::function<void(std::exception_ptr error)> ended)
{
    const auto outcome = std::make_shared<SaveOutcome>();
    outcome->settled = [ended](const SaveOutcome& done) {
        if (ended)
            ended(done.error);
    };
    try {
        // The files are written off this thread: the click that changed the
        // setting never waits for the disk.
        WritesLater later([outcome](std::exception_ptr error) {
            post_to_gui([outcome, error] {
                if (error && !outcome->error)
                    outcome->error = error;
                --outcome->writes_left;
                outcome->settle_when_done();
            });
        });
        save();
        outcome->writes_left += later.handed();
    } catch (...) {
        // Writes already handed over still end, but this change is settled.
        if (ended)
            ended(std::current_exception());
        return;
    }
    outcome->all_handed = true;
    outcome->settle_when_done();
}

bool save_setting_or_tell(QWidget* parent, const std::string& key, const QString& what,
                          const std::function<void()>& save, std::function<void(bool saved)> ended)
{
    const QPointer<QWidget> box_parent(parent);
    // A failure heard while the call still runs failed at once.
    struct AtOnce {
        bool asking = true;
        bool failed = false;
    };
    const auto at_once = std::make_shared<AtOnce>();
    save_setting_later(save, [box_parent, key, what, ended, at_once](std::exception_ptr error) {
        if (!error) {
            told_keys().erase(key);
        } else {
            at_once->failed = at_once->asking;
            _log_exc(QStringLiteral("setting:") + QString::fromStdString(key), error);
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                tell_not_saved(box_parent, key, what, e);
            } catch (...) {
            }
        }
        if (ended)
            ended(!error);
    });
    at_once->asking = false;
    return !at_once->failed;
}

bool set_setting_or_tell(QWidget* parent, Config& config, const std::string& key, Json value, const QString& what,
                         std::function<void(bool saved)> ended)
{
    return save_setting_or_tell(
        parent, key, what, [&] { config.set(key, std::move(value)); }, std::move(ended));
}

} // namespace brindle
