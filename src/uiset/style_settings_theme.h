#pragma once
// The colours of the style settings dialog, light or dark after the desktop's
// theme, and the group-box sheet built from them.
#include <QColor>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace brindle {

// File-name endings that count as reminder music, compared in lower case.
extern const QStringList REMINDER_MUSIC_EXTS;

// Ten colours keyed box_bg, box_border, text, hint, field_bg, table_bg,
// table_alt, line, row_line, head_bg.
using StyleSettingsTheme = std::map<QString, QString>;

const StyleSettingsTheme& dark_style_settings_theme();
const StyleSettingsTheme& light_style_settings_theme();

// The desktop's colour scheme as Qt reports it; nullopt when it reports none
// (Qt before 6.5 has no colour-scheme query).
enum class UiColorScheme { Light, Dark };
std::optional<UiColorScheme> desktop_color_scheme();

// The dark-mode decision: a reported scheme wins; otherwise a window colour
// of lightness below 128 is dark; without either, light.
bool _ui_dark_mode_from(std::optional<UiColorScheme> scheme, std::optional<QColor> palette_window);

// The decision for the running application; never fails.
bool _ui_dark_mode();

// A fresh copy of the dark or the light table.
StyleSettingsTheme _style_settings_theme();

// The sheet of every group box of the dialog; `th` needs box_bg, box_border
// and text (a missing key leaves its placeholder empty).
QString _style_groupbox_qss(const StyleSettingsTheme& th);

} // namespace brindle
