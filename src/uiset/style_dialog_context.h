#pragma once
// What every tab of the style settings dialog shares: the styling half, the
// window, the dialog and its tab widget, and the dialog's colours.
#include "uiset/style_settings_theme.h"

#include <QString>

class QDialog;
class QTabWidget;

namespace brindle {

class UiSet;
class UiSetHost;

struct StyleDialogContext {
    UiSet& ui;
    UiSetHost& host;
    QDialog* dialog = nullptr;
    QTabWidget* tabs = nullptr;
    StyleSettingsTheme th;
    QString groupbox_style;

    // Sheet of a colour button showing the colour stored under `key`.
    QString _swatch(const char* key) const;
};

} // namespace brindle
