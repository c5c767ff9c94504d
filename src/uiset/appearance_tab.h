#pragma once
// The 外观 tab: colour and opacity of each painted area of the window, the
// grid lines and the size of the title-bar buttons.
#include "uiset/style_dialog_context.h"

#include <QWidget>

namespace brindle {

class AppearanceTab : public QWidget {
    Q_DISABLE_COPY_MOVE(AppearanceTab)
public:
    explicit AppearanceTab(const StyleDialogContext& ctx);

private:
    StyleDialogContext ctx_;
};

} // namespace brindle
