#pragma once
// The application's look, set once before any window exists: Qt's Chinese
// translations, the application font from config.json, white tooltips with
// black text and one light menu look. The tooltip rule for widget style
// sheets and the dialog release rule live in set_widget_style_sheet and
// exec_dialog, which every widget sheet and modal run goes through.
#include <QString>

class QApplication;

namespace brindle {

extern const QString _MENU_CSS;

// Runs once per application object; later calls do nothing, also when the
// first one failed part-way.
void _setup_app_appearance(QApplication* app);

} // namespace brindle
