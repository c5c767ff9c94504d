#include "Calendar/filesearch/square_preview.h"

#include <algorithm>
#include <cstdlib>

namespace brindle {

SquarePreview::SquarePreview(QWidget* parent) : QTextEdit(parent)
{
    setMinimumHeight(_MIN);
}

int SquarePreview::heightForWidth(int w) const
{
    return std::max(_MIN, w);
}

void SquarePreview::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    _sync_square();
}

void SquarePreview::_sync_square()
{
    if (square_syncing_)
        return;
    const int w = width();
    if (w <= 0)
        return;
    const int target = std::max(_MIN, w);
    if (std::abs(height() - target) <= 1)
        return;
    square_syncing_ = true;
    try {
        setFixedHeight(target);
    } catch (...) {
        square_syncing_ = false;
        throw;
    }
    square_syncing_ = false;
}

} // namespace brindle

#include "moc_square_preview.cpp"
