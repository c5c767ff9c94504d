#pragma once
// Large result data given back on a pool thread: freeing a big run's bars
// or records takes tens of milliseconds, which the window would spend not
// repainting. The value is moved away; what stays behind is empty.
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

namespace brindle {

template <typename T> void bt_free_on_pool(T&& value)
{
    auto held = std::make_shared<std::decay_t<T>>(std::move(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace brindle
