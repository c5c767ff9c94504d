#include "Calendar/app/app_appearance.h"

#include "Calendar/app/qt_translations.h"
#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/settings_file_read.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QPalette>
#include <QToolTip>

#include <cmath>
#include <stdexcept>

namespace brindle {

const QString _MENU_CSS = QStringLiteral(
    "QMenu{background-color:#ffffff;color:#222222;border:1px solid #cccccc;padding:4px;}"
    "QMenu::item{padding:5px 18px 5px 10px;border-radius:3px;background-color:transparent;color:#222222;}"
    "QMenu::item:selected{background-color:#e3e8ff;color:#000000;}"
    "QMenu::item:disabled{color:#9e9e9e;}"
    "QMenu::separator{height:1px;background:#e0e0e0;margin:4px 6px;}");

namespace {

bool is_blank(const Json& v)
{
    return v.is_null() || (v.is_string() && v.get<std::string>().empty()) || (v.is_number() && v.get<double>() == 0.0)
        || (v.is_boolean() && !v.get<bool>());
}

// The font size as an integer: numbers are cut toward zero, numeric text is
// accepted like a number; anything else is an error.
int font_size_of(const Json& v)
{
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer())
        return int(v.get<long long>());
    if (v.is_number())
        return int(std::trunc(v.get<double>()));
    if (v.is_string()) {
        bool ok = false;
        const int n = QString::fromStdString(v.get<std::string>()).trimmed().toInt(&ok);
        if (ok)
            return n;
        throw std::invalid_argument("invalid literal for int(): '" + v.get<std::string>() + "'");
    }
    throw std::invalid_argument("font size is not a number: " + v.dump());
}

QString family_of(const Json& v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

void apply_config_font(QApplication* app)
{
    Json cfg = load_settings_json(config_file()).value;
    if (!cfg.is_object())
        cfg = Json::object();
    const Json family = cfg.value("status_font_family", Json());
    const Json size = cfg.value("status_font_size", Json());
    const QString f = is_blank(family) ? QStringLiteral("Microsoft YaHei") : family_of(family);
    const int s = is_blank(size) ? 10 : font_size_of(size);
    if (s <= 0)
        throw std::invalid_argument("font size must be positive: " + std::to_string(s));
    app->setFont(QFont(f, s));
}

} // namespace

void _setup_app_appearance(QApplication* app)
{
    if (app->property("_tip_patched").toBool())
        return;
    app->setProperty("_tip_patched", true);

    // The interface is Chinese whatever the session's language: dates and
    // numbers in date fields and spin boxes follow it.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    try {
        _install_qt_translations(app);
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("装载 Qt 中文翻译失败: ") + QString::fromUtf8(e.what()));
    }

    try {
        apply_config_font(app);
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("设置界面统一字体失败: ") + QString::fromUtf8(e.what()));
    }

    QPalette tip_palette;
    tip_palette.setColor(QPalette::ToolTipBase, QColor(QStringLiteral("#ffffff")));
    tip_palette.setColor(QPalette::ToolTipText, QColor(QStringLiteral("#000000")));
    QToolTip::setPalette(tip_palette);
    QToolTip::setFont(QApplication::font());

    app->setStyleSheet(app->styleSheet() + QLatin1Char('\n') + _TIP_CSS + QLatin1Char('\n') + _MENU_CSS);

    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::ToolTipBase, QColor(QStringLiteral("#ffffff")));
    palette.setColor(QPalette::ToolTipText, QColor(QStringLiteral("#000000")));
    QApplication::setPalette(palette);
}

} // namespace brindle
