#pragma once
// The "样式设置" dialog: six tabs whose controls store their setting and
// restyle the window the moment they change; the only button is Close. The
// first tab is built with the dialog, the others on the next turns of the
// event loop (or when selected first).
class QDialog;

namespace brindle {

class UiSet;

// Builds the dialog over the window of `ui` without running it. Throws when
// the dialog cannot be built; a tab that cannot be built shows why instead.
QDialog* build_style_settings_dialog(UiSet& ui);

// Builds at once the tabs of `dialog` still waiting for their turn, for a
// caller that needs every control now.
void finish_style_settings_dialog(QDialog* dialog);

} // namespace brindle
