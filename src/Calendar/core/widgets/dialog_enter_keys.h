#pragma once
// Enter in a dialog does what the user aimed at. A button that removes or
// sends something (unbind, clear, delete, upload) is never pressed by Enter:
// it is never the dialog's default, and Enter with the focus on it does
// nothing (a click or the space bar presses it). In a list or a form, Enter
// runs that widget's own action (what a double-click on the list does, the
// form's main button) or nothing, and never reaches the dialog's buttons.
#include <functional>
#include <initializer_list>

class QPushButton;
class QWidget;

namespace brindle {

void keep_enter_off(std::initializer_list<QPushButton*> buttons);

// Enter in any of `widgets` runs `action`; an empty action makes it do
// nothing. Keys typed with Ctrl, Alt or Meta are left alone.
void enter_runs(std::initializer_list<QWidget*> widgets, std::function<void()> action = {});

} // namespace brindle
