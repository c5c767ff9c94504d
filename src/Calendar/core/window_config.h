#pragma once
// The window layout between runs in window_config.json: geometry and splitter
// state as Base64 text, panel and column widths. There is no defaults table;
// each getter carries its own default and the file holds only what a setter
// stored. Every setter that changes something has the file written through
// the line of writes (deferred_writes.h), a failure logged; one that gives a
// member the value it already holds writes nothing.
#include "Calendar/core/json_io.h"
#include "Calendar/core/unreadable_file_guard.h"

#include <QByteArray>
#include <QVariant>
#include <optional>
#include <vector>

namespace brindle {

class WindowConfig {
public:
    WindowConfig();

    void save(); // throws std::runtime_error
    void reload();

    // While held, what the setters change is kept for release_saves(), which
    // writes it in one go (throwing as save() does): the close stores several
    // members, and each write waits for the disk.
    void hold_saves();
    void release_saves();

    // Decoded bytes for a non-empty Base64 text; otherwise the stored value as
    // it is (an invalid QVariant for a missing member or null).
    QVariant get_geometry() const;
    // Empty bytes store null.
    void set_geometry(const QByteArray& geometry);

    // Decoded bytes for a non-empty Base64 text, else an invalid QVariant.
    QVariant get_splitter_state() const;
    // nullopt stores null; empty bytes store an empty text.
    void set_splitter_state(const std::optional<QByteArray>& state);

    Json get_right_panel_width() const; // stored value, or 400
    void set_right_panel_width(const Json& width);
    Json get_reminder_column_widths() const; // stored value, or [120, 230, 200]
    bool has_reminder_column_widths() const; // stored at all, whatever its value
    void set_reminder_column_widths(const Json& widths);

    Json get_file_search_column_widths() const; // stored value, or null
    // nullopt: files written before the member existed, or a member that does
    // not convert to integers.
    std::optional<std::vector<long long>> get_file_search_manual_cols() const;
    // Only four integer widths above 0 are taken; `manual` (null: not given)
    // replaces the dragged-column list when it converts to integers.
    void set_file_search_column_widths(const Json& widths, const Json& manual = nullptr);

    Json get_file_search_sidebar_width() const;            // stored value, or null
    void set_file_search_sidebar_width(const Json& width); // integers above 0 only

    Json get_file_management_column_widths() const; // stored value, or null
    // At least two integers, each above 0; anything else is ignored.
    void set_file_management_column_widths(const Json& widths);

private:
    Json stored(const char* key, const Json& fallback = nullptr) const;
    void store(const char* key, const Json& value);

    Json data_; // object
    UnreadableFileGuard guard_;
    bool saves_held_ = false;
    bool unsaved_ = false; // a save asked for while held
};

} // namespace brindle
