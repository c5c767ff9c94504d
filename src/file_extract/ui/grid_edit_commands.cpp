#include "file_extract/ui/grid_edit_commands.h"

#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QKeyEvent>
#include <QMenu>

namespace brindle {

namespace {

const char* const kGridEditMenuStyle =
    "QMenu { background-color: #ffffff; color: #222222; border: 1px solid #cccccc; padding: 4px; } "
    "QMenu::item { padding: 5px 18px 5px 10px; border-radius: 3px; background-color: transparent; } "
    "QMenu::item:selected { background-color: #e3e8ff; color: #000000; }";

} // namespace

GridEditCommand grid_key_command(const QKeyEvent& event)
{
    if (event.modifiers().testFlag(Qt::ControlModifier)) {
        switch (event.key()) {
        case Qt::Key_C:
            return GridEditCommand::Copy;
        case Qt::Key_V:
            return GridEditCommand::Paste;
        case Qt::Key_D:
            return GridEditCommand::FillDown;
        default:
            break;
        }
    }
    return event.key() == Qt::Key_Delete ? GridEditCommand::Clear : GridEditCommand::None;
}

GridEditCommand run_grid_edit_menu(QWidget* parent, const QPoint& global_pos, const GridMenuRunner& runner)
{
    QMenu menu(parent);
    set_widget_style_sheet(&menu, QString::fromUtf8(kGridEditMenuStyle));
    const std::pair<const char16_t*, GridEditCommand> entries[] = {{u"复制", GridEditCommand::Copy},
                                                                   {u"粘贴", GridEditCommand::Paste},
                                                                   {u"删除选中行", GridEditCommand::DeleteRows},
                                                                   {u"向下填充", GridEditCommand::FillDown},
                                                                   {u"清除", GridEditCommand::Clear}};
    for (const auto& [text, command] : entries)
        menu.addAction(QString::fromUtf16(text))->setData(int(command));
    QAction* chosen = runner(menu, global_pos);
    return chosen ? GridEditCommand(chosen->data().toInt()) : GridEditCommand::None;
}

QAction* exec_grid_menu(QMenu& menu, const QPoint& pos)
{
    return menu.exec(pos);
}

} // namespace brindle
