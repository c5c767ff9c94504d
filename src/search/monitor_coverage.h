#pragma once
// What a change monitor tells the verification about each root it follows:
// whether it watches every folder of the root, and the spell it has done so
// without a break. A spell ends once changes under the root may have gone
// unseen (the kernel's queue overflowed, a disk was mounted onto the root
// or taken from it, the index refused a write, the root left the query,
// the monitor ended), and whenever its watch table misses a folder (the
// watch budget spent, the kernel refused). No spell of this monitor or any
// other ever has the number of an earlier one, so a spell still running is
// one unbroken stretch of following. Written by the monitor's thread, read
// by the page's. Any thread.
#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace brindle {

class InotifyWatchTable;

class MonitorCoverage {
public:
    using Spell = quint64;

    // `watches`: the table whose misses end the spells begun before them;
    // none for a monitor that watches no folders.
    explicit MonitorCoverage(std::shared_ptr<const InotifyWatchTable> watches = nullptr);
    MonitorCoverage(const MonitorCoverage&) = delete;
    MonitorCoverage& operator=(const MonitorCoverage&) = delete;

    // The misses the table counts now: what whole() compares with.
    quint64 misses_now() const;
    // Every folder of the root is watched, and no watch was missed since
    // the table counted `misses_before`: a spell under way goes on, else
    // one begins.
    void whole(const QString& root_key, quint64 misses_before);
    // Changes under the root may have gone unseen, and the monitor walked
    // it again: its spell ends and the next begins.
    void renew(const QString& root_key);
    void renew_all();
    // The root is followed no longer.
    void lost(const QString& root_key);
    // Only these roots are followed now.
    void keep_only(const QSet<QString>& root_keys);
    // The monitor ended: it follows nothing from now on.
    void end();

    // The root's spell while every folder of it is watched.
    std::optional<Spell> spell_of(const QString& root_key) const;

private:
    struct Held {
        Spell spell = 0;
        quint64 misses = 0; // the table's misses when it began
    };
    static Spell next_spell();

    std::shared_ptr<const InotifyWatchTable> watches_;
    mutable std::mutex mutex_;
    QHash<QString, Held> held_; // by root key
    bool ended_ = false;
};

} // namespace brindle
