#include "Calendar/core/widgets/size_hint_stand_in.h"

namespace brindle {

SizeHintStandIn::SizeHintStandIn(const QWidget& sized_as)
    : size_hint_(sized_as.sizeHint()), minimum_size_hint_(sized_as.minimumSizeHint())
{
    setSizePolicy(sized_as.sizePolicy());
    setMinimumSize(sized_as.minimumSize());
    setMaximumSize(sized_as.maximumSize());
}

} // namespace brindle
