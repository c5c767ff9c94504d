#pragma once
// The quote page's "Market 设置" dialog: the five colours, the curve column,
// the hover charts, the visible columns and the refresh period.
#include "Calendar/core/json_io.h"

class QWidget;

namespace brindle {

// Builds the dialog and runs it modally on the live settings record. A colour
// picked in it is stored in `settings` at once (Cancel keeps it); the other
// choices are stored only when the dialog is accepted, which it returns.
bool run_market_settings_dialog(QWidget* parent, Json& settings);

} // namespace brindle
