#pragma once
// Buy and sell signals from the condition templates the page offers: a
// template is recognised by keywords in its text (level crossings, turns
// at a level, crossings of a pair of series); the indicator type decides
// which series a template tests. An empty template, or one containing
// "默认", takes the indicator type's classic rule.
#include <string>

#include "bt_core/classic_signals.h"

namespace brindle::bt {

SignalLists indicator_signals_cond(const std::string& indicator, const Series& close, const Series& high,
                                   const Series& low, const std::string& buy_tpl = {}, const std::string& sell_tpl = {},
                                   double n1 = 5, double n2 = 20, double level = 30.0);

} // namespace brindle::bt
