#include "search/dir_walker.h"

namespace brindle {

DirWalker::DirWalker(const QString& root, const PathFilter& filter, const std::atomic<bool>* cancelled)
{
    rules_.filter = &filter;
    rules_.cancelled = cancelled;
    if (std::optional<WalkFolder> first = rules_.start(root))
        stack_.push_back(std::move(*first));
}

std::optional<WalkEntry> DirWalker::next()
{
    while (true) {
        if (rules_.is_cancelled()) {
            reader_.reset();
            stack_.clear();
            return std::nullopt;
        }
        if (!reader_) {
            if (stack_.empty())
                return std::nullopt;
            WalkFolder folder = std::move(stack_.back());
            stack_.pop_back();
            reader_.emplace(std::move(folder), rules_);
            if (!reader_->open()) {
                reader_.reset();
                continue;
            }
        }
        WalkEntry e;
        std::optional<WalkFolder> enter;
        if (reader_->next(e, enter)) {
            if (enter)
                stack_.push_back(std::move(*enter));
            return e;
        }
        reader_.reset();
    }
}

} // namespace brindle
