#pragma once
// Durations of course files the settings window has measured, kept per
// course folder across refills of its track lists, so that every save does
// not probe the same files again. A file whose size or modification time
// changed since it was measured is measured afresh. GUI thread only.
#include "schedule_mode/playback_group.h"

#include <QHash>
#include <QString>
#include <utility>

namespace brindle::schedule_mode {

class CourseDurationCache {
public:
    // The folder's durations, entries of changed files dropped; valid until
    // the next call. Pass it to compute_group_range, then call stamp().
    DurationCache* open(const QString& course_dir);
    // Records size and time of the entries measured since open().
    void stamp(const QString& course_dir);

private:
    using Stamp = std::pair<qint64, qint64>;
    struct Folder {
        DurationCache durations;
        QHash<QString, Stamp> stamps;
    };
    static Stamp stamp_of(const QString& course_dir, const QString& rel);

    QHash<QString, Folder> folders_;
};

} // namespace brindle::schedule_mode
