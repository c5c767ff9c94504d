#include "Calendar/core/widgets/setting_save.h"

#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <set>

namespace brindle {

QString setting_not_saved_text(const QString& what, const QString& cause)
{
    return QStringLiteral("「%1」的更改未能保存到 config.json：%2\n本次运行中仍然有效，下次启动将恢复为原来的设置。")
        .arg(what, cause);
}

bool set_setting_or_tell(QWidget* parent, Config& config, const std::string& key, Json value, const QString& what)
{
    // A slider dragged, or text typed, while config.json cannot be written
    // fails at every step: the user is told once per setting, until a save
    // of it works again.
    static std::set<std::string> told;
    try {
        config.set(key, std::move(value));
        told.erase(key);
        return true;
    } catch (const std::exception& e) {
        _log_exc(QStringLiteral("setting:") + QString::fromStdString(key));
        if (told.insert(key).second)
            ZhMessageBox::warning(parent, QStringLiteral("设置未保存"),
                                  setting_not_saved_text(what, QString::fromUtf8(e.what())));
        return false;
    }
}

} // namespace brindle
