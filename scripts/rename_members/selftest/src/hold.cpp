#include "shapes.h"

namespace demo {

struct Counter::Hold {
    explicit Hold(int& c) : count(c) { ++count; }
    int& count;
};

}  // namespace demo
