#pragma once
// What the running copy does when a second start asks it to show itself.
#include <QPointer>
#include <QWidget>

namespace brindle {

// The registered main window once the start-up has shown it; until then the
// application's active window (usually none, and then nothing happens).
// A minimised target is restored first; then it is shown, raised and
// activated.
void _on_activation_request(const QPointer<QWidget>& registered_window);

} // namespace brindle
