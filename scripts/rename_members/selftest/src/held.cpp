#include "shapes.h"

namespace demo {

void Counter::held()
{
    Hold hold(_count);
}

}  // namespace demo
