#pragma once
// One task's repeat rule, parsed once: which dates it produces and whether a
// given date is one of them. get_repeat_dates is the list form of it.
#include "Calendar/core/json_io.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace brindle {

// No rule expands further than this past its start, whatever its end date.
inline constexpr int kRepeatSpanYears = 100;

class RepeatRule {
public:
    // Throws std::invalid_argument for a start or end that is no date, or a
    // daily step that is not a whole number.
    RepeatRule(const QString& start_date, const QString& repeat_type, const Json& repeat_value,
               const QString& end_date);

    // Whether `text` (the padded form of `day`, or any other text for "none")
    // is one of the rule's dates.
    bool contains(const QString& text) const;
    // The same for a date known to be valid; `padded` says whether the text
    // asked about was written "YYYY-MM-DD" (only "none" rules match other forms).
    bool contains(const QDate& day, const QString& text, bool padded) const;
    std::vector<QString> dates(std::optional<int> max_count, std::optional<QDate> horizon) const;

private:
    enum class Kind { Single, Daily, Weekly, Monthly, Nothing };

    Kind kind_ = Kind::Nothing;
    QString start_text_;
    QDate start_;
    QDate last_; // no date after this one is produced
    bool open_end_ = false;
    long long value_ = 0; // step, weekday or day of the month
};

} // namespace brindle
