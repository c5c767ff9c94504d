#pragma once
// The user's own festivals in custom_festivals.json: fixed Gregorian dates,
// fixed lunar dates and weekday rules (the second Sunday of May), optionally
// every month or every week, turned into a date map for one year at a time.
#include "Calendar/core/json_io.h"
#include "Calendar/core/record_list_file.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace brindle {

class CustomFestivalManager {
public:
    // "YYYY-MM-DD" -> the names of that day's festivals, joined by one blank.
    using DateMap = std::map<QString, QString>;

    // Reads the file; records without an id, or with an id an earlier record
    // holds, are numbered. Nothing is written.
    CustomFestivalManager();

    // The records in file order; callers only read them.
    const Json& festivals() const { return festivals_; }

    // Writes the list (through the line of writes, as every change below).
    void save();
    void reload();

    // Every change below holds at once and is saved through the line of
    // writes (data_saves.h). A save refused at once puts the list back as it
    // was and the error travels on; a write that fails later is told when it
    // ends, and the change stays for the next save to carry.

    Json add_festival(const QString& name, const QString& f_type, const Json& month = nullptr,
                      const Json& day = nullptr, bool is_monthly = false, const Json& week_of_month = nullptr,
                      const Json& weekday = nullptr, bool is_weekly = false);
    bool update_festival(long long fid, const Json& fields);
    void delete_festival(long long fid);
    // Every id of a selection, with one save.
    void delete_festivals(const std::vector<long long>& fids);

    // The date map of the Gregorian year, kept until the next change or a
    // request for another year. A record that lacks a field its rule needs
    // (or holds one of the wrong kind) is left out and noted in crash.log.
    const DateMap& get_festivals_for_year(int year);

private:
    void load();
    // Saves the list; on failure puts `before` back and rethrows.
    void save_change(Json before);

    RecordListFile file_;
    Json festivals_ = Json::array();
    // The file's bytes the list was read from, kept while the list still says
    // exactly that: a reload of an unchanged file then skips the parse.
    std::optional<QByteArray> loaded_bytes_;
    DateMap cache_;
    std::optional<int> cache_year_;
};

} // namespace brindle
