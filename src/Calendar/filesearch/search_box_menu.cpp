#include "Calendar/filesearch/search_box_menu.h"

#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QLineEdit>
#include <QMenu>

#include <memory>

namespace brindle {

namespace search_box_menu_detail {

const char* const kSearchBoxMenuSheet =
    "QMenu { background-color: #ffffff; color: #222222; border: 1px solid #cccccc; padding: 4px; } QMenu::item { "
    "padding: 5px 18px 5px 10px; border-radius: 3px; background-color: transparent; } QMenu::item:selected { "
    "background-color: #e3e8ff; color: #000000; }";

} // namespace search_box_menu_detail

void _search_edit_ctx_menu(QLineEdit* edit, const QPoint& pos, const MenuRunner& run)
{
    if (!edit)
        return;
    auto menu = std::make_unique<QMenu>(edit);
    set_widget_style_sheet(menu.get(), QString::fromUtf8(search_box_menu_detail::kSearchBoxMenuSheet));
    QAction* copy = menu->addAction(QStringLiteral("复制"));
    QAction* paste = menu->addAction(QStringLiteral("粘贴"));
    QAction* cut = menu->addAction(QStringLiteral("剪切"));
    QAction* clear = menu->addAction(QStringLiteral("清除"));
    const QPoint global = edit->mapToGlobal(pos);
    QAction* chosen = run ? run(menu.get(), global) : menu->exec(global);
    if (chosen == copy)
        edit->copy();
    else if (chosen == paste)
        edit->paste();
    else if (chosen == cut)
        edit->cut();
    else if (chosen == clear)
        edit->clear();
}

} // namespace brindle
