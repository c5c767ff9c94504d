#include "Calendar/filesearch/result_item.h"

namespace brindle {

QTableWidgetItem* ResultItem::clone() const
{
    auto* copy = new ResultItem(*this);
    copy->sort_rank_ = sort_rank_;
    return copy;
}

bool ResultItem::operator<(const QTableWidgetItem& other) const
{
    if (other.type() != Type)
        return QTableWidgetItem::operator<(other);
    return sort_rank_ < static_cast<const ResultItem&>(other).sort_rank_;
}

} // namespace brindle
