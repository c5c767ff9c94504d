#pragma once
// The 工具订制 tab: a display name of the user's own for each tool and whether
// its tab button shows. Every edit is stored and applied at once.
#include "uiset/style_dialog_context.h"

#include <QWidget>

class QTableWidget;

namespace brindle {

class ToolCustomTab : public QWidget {
    Q_DISABLE_COPY_MOVE(ToolCustomTab)
public:
    explicit ToolCustomTab(const StyleDialogContext& ctx);

    // Reads the whole table back, stores both settings and applies them.
    void _commit_tool_cfg();

private:
    StyleDialogContext ctx_;
    QTableWidget* tool_table_ = nullptr;
};

} // namespace brindle
