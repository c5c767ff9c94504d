#pragma once
// The grid's column widths. Automatic mode: columns 2 and beyond keep their
// remembered widths and the path and name columns share the rest 2:1.
// Manual mode (after the user dragged an edge, or saved widths were found at
// start): every column keeps its remembered width. Pure state and numbers;
// the page applies them to the header.
#include "Calendar/core/json_io.h"

#include <map>
#include <vector>

namespace brindle {

class FmColumnLayout {
public:
    static constexpr int kDefaultWidth = 120;
    static constexpr double kRatio = 0.6666666666666666;

    FmColumnLayout();

    // Saved widths from the window configuration: every whole entry > 0 is
    // taken by position; anything non-empty switches to manual mode, even
    // when no entry was usable.
    void restore(const Json& saved);

    // Widths to apply to `ncols` columns for a header `header_width` wide;
    // empty when the header has no width yet. Automatic fits remember their
    // results for columns 0 and 1.
    std::vector<int> widths_for(int header_width, int ncols);
    // A drag by the user: manual mode, the width remembered.
    void user_resized(int col, int width);
    void set_width(int col, int width) { fixed_[col] = width; }
    int width_of(int col) const;
    // What is saved: one width per column.
    std::vector<int> persisted(int ncols) const;

    bool user_sized() const { return user_sized_; }

private:
    std::map<int, int> fixed_;
    bool user_sized_ = false;
};

} // namespace brindle
