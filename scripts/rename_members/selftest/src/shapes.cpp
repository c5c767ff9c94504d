#include "shapes.h"

namespace demo {

int use_all()
{
    Bar b;
    auto [o, c] = b;
    const auto& [open, close] = b;
    Counter counter;
    counter.set_step(2);
    Derived d;
    Shape s;
    s._label = "x";
    LeftOut left;
    return static_cast<int>(o + c + open + close + b.open) + counter.next() + counter.total() + counter._dup + counter.dup +
           d.read() + d.level_ + static_cast<int>(SHAPE_AREA(s) + s.area()) + static_cast<int>(s._label.size()) + left.kept();
}

}  // namespace demo
