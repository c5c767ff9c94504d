#include "Calendar/core/pending_settings.h"

#include "Calendar/core/crash_log.h"

#include <algorithm>
#include <vector>

namespace brindle {
namespace {

std::vector<PendingSetting*>& living()
{
    static std::vector<PendingSetting*> all;
    return all;
}

} // namespace

PendingSetting::PendingSetting(std::function<void()> flush) : flush_(std::move(flush))
{
    living().push_back(this);
}

PendingSetting::~PendingSetting()
{
    auto& all = living();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void flush_pending_settings()
{
    // A flush may end its owner's life (a window closed by it): walk a copy
    // and skip the ones gone meanwhile.
    const std::vector<PendingSetting*> now = living();
    for (PendingSetting* pending : now) {
        if (std::find(living().begin(), living().end(), pending) == living().end() || !pending->flush_)
            continue;
        try {
            pending->flush_();
        } catch (...) {
            _log_exc(QStringLiteral("flush_pending_settings"));
        }
    }
}

} // namespace brindle
