#include "Calendar/app/flat_ground.h"

#include <algorithm>

namespace brindle {

std::shared_ptr<const FlatGround> FlatGround::of(const QImage& picture)
{
    if (picture.isNull() || picture.devicePixelRatio() != 1.0)
        return nullptr;
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int mid_x = image.width() / 2;
    const QRgb middle = reinterpret_cast<const QRgb*>(image.constScanLine(image.height() / 2))[mid_x];
    if (qAlpha(middle) != 255)
        return nullptr;
    auto ground = std::make_shared<FlatGround>();
    ground->color_ = middle;
    ground->runs_.reserve(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (row[mid_x] != middle) {
            ground->runs_.emplace_back(1, 0);
            continue;
        }
        int first = mid_x;
        while (first > 0 && row[first - 1] == middle)
            --first;
        int last = mid_x;
        while (last + 1 < image.width() && row[last + 1] == middle)
            ++last;
        ground->runs_.emplace_back(first, last);
    }
    return ground;
}

std::shared_ptr<const FlatGround> FlatGround::patched(int corner, QSize picture, QSize size) const
{
    if (int(runs_.size()) != picture.height() || size.width() <= 2 * corner || size.height() <= 2 * corner)
        return nullptr;
    auto ground = std::make_shared<FlatGround>();
    ground->color_ = color_;
    ground->runs_.reserve(size_t(size.height()));
    // The picture's rows between its corners are all alike, and so are its
    // columns: a cell's row comes from the picture's row at the same place
    // from the nearer edge, and its far columns sit as far from the far edge.
    const int shift = size.width() - picture.width();
    for (int y = 0; y < size.height(); ++y) {
        const int from = y < size.height() - corner ? std::min(y, corner) : y - (size.height() - picture.height());
        const auto& [first, last] = runs_[size_t(from)];
        ground->runs_.emplace_back(first, first > last ? last : last + shift);
    }
    return ground;
}

bool FlatGround::holds(const QRect& box) const
{
    if (box.isEmpty() || box.top() < 0 || box.bottom() >= int(runs_.size()))
        return false;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto& [first, last] = runs_[size_t(y)];
        if (box.left() < first || box.right() > last)
            return false;
    }
    return true;
}

} // namespace brindle
