#pragma once
// When an automatic holiday update is due, and how the outcome of an update
// attempt is booked in the settings record. `now` is absent for the current
// time and is always read as local calendar time.
#include "holiday_sources/holiday_settings_file.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace brindle::holiday_sources {

using OptionalNow = std::optional<QDateTime>;

// "%Y-%m", e.g. 2027-01.
QString month_key(const OptionalNow& now = std::nullopt);
// ISO week "%G-W%V", e.g. 2026-W53 for 1 January 2027.
QString week_key(const OptionalNow& now = std::nullopt);

// off: never; startup: always; weekly: unless this ISO week was booked;
// monthly or anything else: unless this month was booked.
bool should_auto_update(const SettingsRecord& cfg, const OptionalNow& now = std::nullopt);

// A copy of `cfg` with the attempt booked: the month and week keys always,
// time, source label and result text on success, the result text and a
// given source label on failure (the time stays the last success's).
SettingsRecord mark_updated(const SettingsRecord& cfg, const QString& source_label, bool ok, const QString& detail,
                            const OptionalNow& now = std::nullopt);

} // namespace brindle::holiday_sources
