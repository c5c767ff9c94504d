#include "Calendar/winshell/app_icon_switcher.h"

#include "Calendar/core/config.h"
#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/winshell/app_icon.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace brindle {

namespace {

QString error_text(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

void set_window_icon(QWidget* main_window)
{
    try {
        QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppUserModelId));
        const QIcon icon = _load_app_icon();
        if (!_icon_usable(icon))
            return;
        if (main_window)
            main_window->setWindowIcon(icon);
        if (qApp)
            QApplication::setWindowIcon(icon);
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("设置窗口图标失败: ") + error_text(e));
    }
}

bool set_app_icon(const QString& path, Config& config, QWidget* main_window)
{
    QString stored;
    try {
        const QString trimmed = path.trimmed();
        QIcon icon;
        if (!trimmed.isEmpty()) {
            const QString absolute = QFileInfo(trimmed).absoluteFilePath();
            icon = _icon_from_path(absolute);
            if (!_icon_usable(icon))
                return false;
            // One file system tree: a relative form always exists here.
            stored = QDir(data_dir()).relativeFilePath(absolute);
            _custom_icon_path() = QDir::cleanPath(absolute);
        } else {
            _custom_icon_path() = QString();
            icon = _load_app_icon();
        }
        set_window_icon(main_window);
        if (_icon_usable(icon)) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget == main_window)
                    continue;
                widget->setWindowIcon(icon);
            }
        }
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("设置程序图标失败: ") + error_text(e));
        return false;
    }
    // Last and outside the catch: a failed save is the caller's to tell,
    // and the icon already shown holds for this run.
    config.set("app_icon_file", stored.toStdString());
    return true;
}

} // namespace brindle
