#pragma once
// The "样式设置" dialog: six tabs whose controls store their setting and
// restyle the window the moment they change; the only button is Close.
class QDialog;

namespace brindle {

class UiSet;

// Builds the dialog over the window of `ui` without running it. Throws when
// a tab cannot be built.
QDialog* build_style_settings_dialog(UiSet& ui);

} // namespace brindle
