#pragma once
// The fetch log "market_fetch.log" in the data folder: lines
// "YYYY-mm-dd HH:MM:SS  message\n" in local time, each appended with one
// write so that lines of several threads never mix. Nothing here throws;
// a log that cannot be written loses the line.
#include <QString>

namespace brindle {

// Appends `msg` unless the same text was accepted less than `interval`
// seconds ago (0: always). The stamp is taken before the write, so a failed
// write still holds the message back.
void _market_src_log(const QString& msg, double interval = 300.0);
// Appends `msg` every time (the page's failure lines).
void market_log_line(const QString& msg);

// Forget every stamp (tests).
void market_fetch_log_reset();

} // namespace brindle
