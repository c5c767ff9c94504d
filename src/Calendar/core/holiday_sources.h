#pragma once
// What the holiday manager needs of the public holiday sources and of their
// update settings (holiday_settings.json). The sources themselves, their
// replies and the settings dialog live with the holiday feature.
#include "Calendar/core/http_getter.h"
#include "Calendar/core/json_io.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace brindle {

// The settings fields the manager reads and stamps.
struct HolidaySettings {
    QString source = QStringLiteral("auto"); // source key, "auto" tries them in order
    QString last_month;                      // "%Y-%m" of the last run
    QString last_week;                       // ISO week "%G-W%V" of the last run
    QString last_update;                     // "%Y-%m-%d %H:%M:%S" of the last successful run
    QString last_source;                     // label of the last run's source
    QString last_result;                     // the outcome text shown in the settings dialog
};

// The marks of one year as delivered ("YYYY-MM-DD" -> "休"/"班", unchecked)
// and the key of the source that delivered them (empty when none did).
struct HolidayYearFetch {
    Json marks = Json::object();
    QString source;
};

class HolidaySources {
public:
    virtual ~HolidaySources() = default;

    // The folder of holiday_settings.json.
    virtual void set_data_dir(const QString& path) = 0;
    // The stored settings over the defaults; never throws.
    virtual HolidaySettings load_settings() = 0;
    // Tries the source (or, for "auto", the sources in order) through
    // `http_get` with a 12 s timeout; an empty result when none delivers.
    virtual HolidayYearFetch fetch_year(int year, const QString& source, const HttpGet& http_get) = 0;
    // Display label of a source key; the key itself when unknown, "无" when empty.
    virtual QString source_label(const QString& key) = 0;
    // A copy of `cfg` stamped with the outcome of a run at `now`.
    virtual HolidaySettings mark_updated(const HolidaySettings& cfg, const QString& source_label, bool ok,
                                         const QString& detail, const std::optional<QDateTime>& now) = 0;
    // Books the settings of a run; throws on failure. A file the user has not
    // yet been able to replace (one that cannot be read) is not written.
    virtual void save_settings(const HolidaySettings& cfg) = 0;
    // True once the program is ending: fetches fail fast from then on, and
    // a run cut short that way is no outcome worth booking.
    virtual bool stop_requested() const { return false; }
};

} // namespace brindle
