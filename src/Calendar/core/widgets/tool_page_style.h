#pragma once
// The look the window hands its tool pages at every restyle: each page
// styles its own widgets from it, so a page, or a part of one, that is out
// of the window for a while is restyled all the same.
#include <QColor>

namespace brindle {

struct ToolPageStyle {
    QColor text;        // the pages' text: the tools accent made readable on the window's ground
    QColor command_ink; // the tool buttons' ink: the accent in its nearest shade that reads there
    QColor ground;      // the window's ground, as it lies behind the pages
};

} // namespace brindle
