#pragma once
// A bounded map that forgets the least recently used key first. One build
// uses one cache on one thread; not safe for sharing.
#include <QHash>
#include <QString>
#include <list>
#include <optional>
#include <utility>

namespace brindle {

template <typename V> class LRUCache {
public:
    explicit LRUCache(int cap) : cap_(cap > 0 ? cap : 1) { }

    // The stored value (moved to the most recent end), or no value; a miss changes nothing.
    std::optional<V> get(const QString& key)
    {
        auto it = index_.find(key);
        if (it == index_.end())
            return std::nullopt;
        order_.splice(order_.end(), order_, it.value());
        return it.value()->second;
    }
    void set(const QString& key, V value)
    {
        auto it = index_.find(key);
        if (it != index_.end()) {
            order_.erase(it.value());
            index_.erase(it);
        } else if (int(order_.size()) >= cap_) {
            index_.remove(order_.front().first);
            order_.pop_front();
        }
        order_.emplace_back(key, std::move(value));
        index_.insert(key, std::prev(order_.end()));
    }
    bool contains(const QString& key) const { return index_.contains(key); }
    int size() const { return int(order_.size()); }
    int cap() const { return cap_; }

private:
    using Order = std::list<std::pair<QString, V>>;
    int cap_;
    Order order_;
    QHash<QString, typename Order::iterator> index_;
};

using DirIdCache = LRUCache<qint64>;

} // namespace brindle
