#include "uiset/style_settings_theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

namespace brindle {

const QStringList REMINDER_MUSIC_EXTS = {QStringLiteral(".wav"), QStringLiteral(".mp3"), QStringLiteral(".m4a"),
                                         QStringLiteral(".flac")};

const StyleSettingsTheme& dark_style_settings_theme()
{
    static const StyleSettingsTheme table = {
        {"box_bg", "#2d2d31"},   {"box_border", "#4a4a52"}, {"text", "#e9e9ea"},      {"hint", "#a8adb4"},
        {"field_bg", "#252528"}, {"table_bg", "#252528"},   {"table_alt", "#2b2b2f"}, {"line", "#3f3f45"},
        {"row_line", "#3a3a40"}, {"head_bg", "#333338"},
    };
    return table;
}

const StyleSettingsTheme& light_style_settings_theme()
{
    static const StyleSettingsTheme table = {
        {"box_bg", "#f5f5f5"},   {"box_border", "#cccccc"}, {"text", "#000000"},      {"hint", "#888888"},
        {"field_bg", "#ffffff"}, {"table_bg", "#ffffff"},   {"table_alt", "#f7f7f7"}, {"line", "#dddddd"},
        {"row_line", "#eeeeee"}, {"head_bg", "#f0f0f0"},
    };
    return table;
}

std::optional<UiColorScheme> desktop_color_scheme()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QStyleHints* hints = app->styleHints()) {
            switch (hints->colorScheme()) {
            case Qt::ColorScheme::Dark:
                return UiColorScheme::Dark;
            case Qt::ColorScheme::Light:
                return UiColorScheme::Light;
            default:
                break;
            }
        }
    }
#endif
    return std::nullopt;
}

bool _ui_dark_mode_from(std::optional<UiColorScheme> scheme, std::optional<QColor> palette_window)
{
    if (scheme)
        return *scheme == UiColorScheme::Dark;
    if (palette_window && palette_window->isValid())
        return palette_window->lightness() < 128;
    return false;
}

bool _ui_dark_mode()
{
    std::optional<QColor> window;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        window = QGuiApplication::palette().color(QPalette::Window);
    return _ui_dark_mode_from(desktop_color_scheme(), window);
}

StyleSettingsTheme _style_settings_theme()
{
    return _ui_dark_mode() ? dark_style_settings_theme() : light_style_settings_theme();
}

QString _style_groupbox_qss(const StyleSettingsTheme& th)
{
    auto v = [&](const char* key) {
        const auto it = th.find(QString::fromLatin1(key));
        return it != th.end() ? it->second : QString();
    };
    const QString sel = QStringLiteral("            ");
    const QString decl = QStringLiteral("                ");
    QString s = QStringLiteral("\n");
    auto line = [&](const QString& indent, const QString& text) { s += indent + text + QLatin1Char('\n'); };
    line(sel, QStringLiteral("QGroupBox {"));
    line(decl, QStringLiteral("background-color: %1;").arg(v("box_bg")));
    line(decl, QStringLiteral("border: 1px solid %1;").arg(v("box_border")));
    line(decl, QStringLiteral("border-radius: 5px;"));
    line(decl, QStringLiteral("margin-top: 10px;"));
    line(decl, QStringLiteral("font-weight: bold;"));
    line(decl, QStringLiteral("color: %1;").arg(v("text")));
    line(sel, QStringLiteral("}"));
    line(sel, QStringLiteral("QGroupBox::title {"));
    line(decl, QStringLiteral("subcontrol-origin: margin;"));
    line(decl, QStringLiteral("left: 10px;"));
    line(decl, QStringLiteral("padding: 0 5px 0 5px;"));
    line(decl, QStringLiteral("color: %1;").arg(v("text")));
    line(sel, QStringLiteral("}"));
    line(sel, QStringLiteral("QGroupBox QLabel, QGroupBox QCheckBox, QGroupBox QRadioButton {"));
    line(decl, QStringLiteral("color: %1;").arg(v("text")));
    line(sel, QStringLiteral("}"));
    s += sel;
    return s;
}

} // namespace brindle
