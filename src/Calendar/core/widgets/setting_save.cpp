#include "Calendar/core/widgets/setting_save.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/settings_file_write.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QFileInfo>

#include <cerrno>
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

bool save_setting_or_tell(QWidget* parent, const std::string& key, const QString& what,
                          const std::function<void()>& save)
{
    // A slider dragged, or text typed, while the file cannot be written
    // fails at every step: the user is told once per setting, until a save
    // of it works again.
    static std::set<std::string> told;
    try {
        save();
        told.erase(key);
        return true;
    } catch (const std::exception& e) {
        _log_exc(QStringLiteral("setting:") + QString::fromStdString(key));
        if (told_as_blocked(e))
            return false;
        if (told.insert(key).second)
            ZhMessageBox::warning(parent, QStringLiteral("设置未保存"), setting_not_saved_text(what, e));
        return false;
    }
}

bool set_setting_or_tell(QWidget* parent, Config& config, const std::string& key, Json value, const QString& what)
{
    return save_setting_or_tell(parent, key, what, [&] { config.set(key, std::move(value)); });
}

} // namespace brindle
