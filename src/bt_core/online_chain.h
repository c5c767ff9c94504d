#pragma once
// The chain of public K-line sources asked when the Tickvault server cannot
// serve: Tencent, THS, EastMoney, first non-empty answer wins. A source
// that throws is silenced for 120 s for every thread; when a silenced
// source was skipped and nothing was found, all silences are cleared and
// the chain asks once more after 0.6 s. Never makes bars up and never
// throws. Safe on any number of threads.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "bt_core/bar_record.h"

namespace brindle::bt {

// (code6, start, end, frequency, fq) -> bars; may throw.
using OnlineSource = std::function<BarList(const std::string&, const std::string&, const std::string&,
                                           const std::string&, const std::string&)>;

struct OnlineSources {
    OnlineSource tencent;
    OnlineSource ths;
    OnlineSource eastmoney;

    static OnlineSources real();
};

// (bars, source key) or (empty, nullopt).
std::pair<BarList, std::optional<std::string>> _online_fetch(const std::string& code6, const std::string& start,
                                                             const std::string& end, const std::string& frequency,
                                                             const std::string& fq, bool allow_em = true,
                                                             bool retry = true);

bool _src_ok(const std::string& key);
void _src_mark(const std::string& key, bool ok);
void reset_source_health();

// Replaces the three sources the chain asks; an empty set restores the real
// ones.
void use_online_sources(std::optional<OnlineSources> sources);

} // namespace brindle::bt
