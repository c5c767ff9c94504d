#pragma once
// The backtest page's input widgets in the tools accent colour (the title
// bar's text colour), re-applied each time the page is shown.
#include <QString>
#include <vector>

#include "Calendar/core/json_io.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace brindle {

struct BtThemeWidgets {
    std::vector<QComboBox*> combos; // null entries are skipped
    std::vector<QLineEdit*> lines;
    QPlainTextEdit* codes = nullptr;
    QPushButton* run = nullptr;
};

// "#rrggbb" of the stored `title_text_color`; "#000000" when it is empty,
// not a text or not a valid colour.
QString bt_accent_color_name(const Json& title_text_color);

// One style sheet per widget in `accent`; a widget that fails is skipped.
// The run button stands on the window itself and takes `run_ink` when given
// (the accent made readable there).
void _bt_apply_theme(const BtThemeWidgets& widgets, const QString& accent, const QString& run_ink = QString());

} // namespace brindle
