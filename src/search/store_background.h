#pragma once
// What the index store's vacuum and checkpoint threads share with the store.
// They hold this, never the store, so that a thread still running when the
// store's bounded wait at its end runs out touches nothing that is gone.
// Closing interrupts the connections the threads have entered, so a long
// VACUUM or name-index rebuild stops at its next step. All members are safe
// to call from any thread.
#include <QHash>
#include <QString>
#include <mutex>
#include <optional>
#include <unordered_set>

struct sqlite3;

namespace brindle {

class StoreBackground {
public:
    // No value while running or never dispatched; true = failed; false = done.
    void set_ckpt_state(const QString& partition, std::optional<bool> failed);
    std::optional<bool> ckpt_state(const QString& partition) const;

    // A thread's connection for the time of its work; false once closing
    // has begun, and the work is not to start.
    bool enter(sqlite3* db);
    void leave(sqlite3* db);
    // Interrupts every entered connection; later enters are refused.
    void close();
    // Interrupts every entered connection; later enters are still let in.
    void interrupt_running();

private:
    mutable std::mutex mutex_;
    QHash<QString, std::optional<bool>> ckpt_state_;
    std::unordered_set<sqlite3*> running_;
    bool closing_ = false;
};

// Enters a connection for one scope; `entered` false when closing refused it.
class StoreBackgroundEntry {
public:
    StoreBackgroundEntry(StoreBackground* background, sqlite3* db)
        : background_(background), db_(db), entered_(!background || background->enter(db))
    {
    }
    ~StoreBackgroundEntry()
    {
        if (background_ && entered_)
            background_->leave(db_);
    }
    StoreBackgroundEntry(const StoreBackgroundEntry&) = delete;
    StoreBackgroundEntry& operator=(const StoreBackgroundEntry&) = delete;

private:
    StoreBackground* background_;
    sqlite3* db_;

public:
    const bool entered_;
};

} // namespace brindle
