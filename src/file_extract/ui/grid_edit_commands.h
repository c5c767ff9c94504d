#pragma once
// The editing vocabulary both grids share: the keys (Ctrl+C copy, Ctrl+V
// paste, Ctrl+D fill down, Delete clear; Ctrl counts among any held
// modifiers) and the context menu with its five entries, styled alike.
#include <QPoint>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

namespace brindle {

enum class GridEditCommand { None, Copy, Paste, DeleteRows, FillDown, Clear };

// Shows the menu and returns the chosen action (null when dismissed).
using GridMenuRunner = std::function<QAction*(QMenu& menu, const QPoint& pos)>;

GridEditCommand grid_key_command(const QKeyEvent& event);
// Runs the five-entry menu at `global_pos` through `runner`.
GridEditCommand run_grid_edit_menu(QWidget* parent, const QPoint& global_pos, const GridMenuRunner& runner);
// The modal runner used outside tests.
QAction* exec_grid_menu(QMenu& menu, const QPoint& pos);

// Runs `command` on a grid with the five edit operations; false for None.
template <class Grid> bool apply_grid_edit_command(Grid& grid, GridEditCommand command)
{
    switch (command) {
    case GridEditCommand::Copy:
        grid.copy_selection();
        return true;
    case GridEditCommand::Paste:
        grid.paste_clipboard();
        return true;
    case GridEditCommand::DeleteRows:
        grid.delete_selected_rows();
        return true;
    case GridEditCommand::FillDown:
        grid.fill_down();
        return true;
    case GridEditCommand::Clear:
        grid.clear_selection_cells();
        return true;
    case GridEditCommand::None:
        break;
    }
    return false;
}

} // namespace brindle
