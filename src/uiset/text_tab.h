#pragma once
// The 文字 tab: family, size, weight, colour and opacity of the nine text
// roles of the window.
#include "uiset/style_dialog_context.h"

#include <QWidget>

namespace brindle {

class TextTab : public QWidget {
    Q_DISABLE_COPY_MOVE(TextTab)
public:
    explicit TextTab(const StyleDialogContext& ctx);

private:
    StyleDialogContext ctx_;
};

} // namespace brindle
