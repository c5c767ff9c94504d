#include "Calendar/core/widgets/size_hint_stand_in.h"

namespace brindle {

SizeHintStandIn::SizeHintStandIn(const QWidget& sized_as)
    : size_hint_(sized_as.sizeHint()), minimum_size_hint_(sized_as.minimumSizeHint()), sized_as_(&sized_as)
{
    setSizePolicy(sized_as.sizePolicy());
    setMinimumSize(sized_as.minimumSize());
    setMaximumSize(sized_as.maximumSize());
}

int SizeHintStandIn::heightForWidth(int width) const
{
    return sized_as_ ? sized_as_->heightForWidth(width) : QWidget::heightForWidth(width);
}

} // namespace brindle
