#include "Calendar/core/widgets/edited_row_lift.h"

#include <QHeaderView>

namespace brindle {

void EditedRowLift::set_heights(int natural, int compact)
{
    natural_ = natural;
    compact_ = compact;
}

void EditedRowLift::raise(QHeaderView& rows, int row)
{
    if (natural_ > 0 && row >= 0 && rows.sectionSize(row) < natural_) {
        row_ = row;
        rows.resizeSection(row, natural_);
    }
}

void EditedRowLift::lower(QHeaderView& rows, int row_count)
{
    if (row_ >= 0 && compact_ > 0 && row_ < row_count && rows.sectionSize(row_) != compact_)
        rows.resizeSection(row_, compact_);
    row_ = -1;
}

} // namespace brindle
