#pragma once
// Tells the user once, at start, that the data folder cannot be written (a
// full disk, a read-only folder): every change of this run would be lost.
class QWidget;

namespace brindle {

// Probes the data folder; when it refuses the write, a box over `window`
// says so and why. Whether the folder could be written.
bool tell_if_data_folder_unwritable(QWidget* window);

} // namespace brindle
