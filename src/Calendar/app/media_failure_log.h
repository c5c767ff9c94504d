#pragma once
// crash.log lines for files the players could not play: "无法播放 <path>：
// <reason>", with the back end's own text after it. Each file and reason is
// written once a run: a timetable looping over files that cannot play would
// otherwise add a line every second. GUI thread.
#include <QSet>
#include <QString>

namespace brindle {

class MediaFailureLog {
public:
    void note(const QString& path, const QString& reason, const QString& detail);

private:
    QSet<QString> written_;
};

} // namespace brindle
