#pragma once
// Whether a Qt object still exists before it is touched: the object is held
// through a QPointer, which Qt clears when the object is destroyed.
#include <QPointer>

namespace brindle {

template <class T> bool _qt_alive(const QPointer<T>& obj)
{
    return !obj.isNull();
}

inline bool _qt_alive(std::nullptr_t)
{
    return false;
}

} // namespace brindle
