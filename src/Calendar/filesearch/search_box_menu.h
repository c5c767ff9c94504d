#pragma once
// The search box's own context menu with Chinese entries: 复制, 粘贴, 剪切,
// 清除, always enabled, each calling the box's own operation.
#include <QPoint>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;

namespace brindle {

using MenuRunner = std::function<QAction*(QMenu*, const QPoint&)>;

// Shows the menu at `pos` (the box's coordinates) and runs the choice;
// `run` shows the menu and returns the chosen action (default QMenu::exec).
void _search_edit_ctx_menu(QLineEdit* edit, const QPoint& pos, const MenuRunner& run = {});

} // namespace brindle
