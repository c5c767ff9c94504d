#pragma once
// Gathers the name index postings of the rows past a mark on a thread and a
// read connection of its own, so the build's writer can make its other
// indexes meanwhile. take() waits for the thread; no value when gathering
// failed. Dropping the gatherer waits for its thread too; a set `stop` ends
// the gathering at its next statement.
#include "search/name_gram_index.h"

#include <QString>
#include <atomic>
#include <optional>

namespace brindle {

class GuardedThread;

class NameGramGatherer {
public:
    NameGramGatherer(const QString& db_path, qint64 after, const std::atomic<bool>* stop = nullptr);
    ~NameGramGatherer();
    NameGramGatherer(const NameGramGatherer&) = delete;
    NameGramGatherer& operator=(const NameGramGatherer&) = delete;

    std::optional<NameGramIndex::Gathered> take();

private:
    GuardedThread* thread_ = nullptr;
    std::optional<NameGramIndex::Gathered> result_;
};

} // namespace brindle
