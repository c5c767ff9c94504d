#pragma once
// The drawn backgrounds (styled fill and rounded border) of the month grid's
// cells, shared by the cells of one grid. The 42 cells come in two or three
// looks (other days, today, hovered); cells of common size draw from one
// picture per look (CellBackgroundPatch), the rare others from one per size.
// The grid clears it when the cells are styled anew, since that changes
// every picture. With each picture goes the part of it that is one flat
// opaque colour, where the grid copies in text drawn before.
#include "Calendar/app/flat_ground.h"

#include <QPixmap>
#include <QSize>

#include <vector>

namespace brindle {

class CellBackgroundCache {
public:
    struct Key {
        bool today = false;
        QSize size;
        qreal dpr = 0;
        bool hover = false;
        bool operator==(const Key&) const = default;
    };

    struct Background {
        QPixmap picture;
        std::shared_ptr<const FlatGround> ground; // null where nothing is flat
    };

    // The background for `key`, or one with a null picture.
    Background find(const Key& key) const;
    void insert(Key key, Background background);
    void clear() { entries_.clear(); }

private:
    // More looks and sizes than a few months show are dropped whole.
    static constexpr size_t kMaxEntries = 96;
    std::vector<std::pair<Key, Background>> entries_;
};

} // namespace brindle
