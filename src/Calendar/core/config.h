#pragma once
// The appearance and general settings in config.json. Construction completes
// the file's content with the defaults in memory; nothing is written until a
// setter or save runs. Features read and write single members through get,
// set and put; the stored object itself stays inside.
#include "Calendar/core/json_io.h"
#include "Calendar/core/unreadable_file_guard.h"

#include <optional>
#include <string>
#include <vector>

namespace brindle {

class Config {
public:
    Config();

    // The 84 built-in defaults, in the order in which they complete a file.
    static const Json& default_table();

    // The stored value (a stored null included); for a missing key the given
    // default, or the key's built-in default when none is given.
    Json get(const std::string& key, const Json& default_value = nullptr) const;
    void set(const std::string& key, Json value); // stores, then saves
    // Stores in memory only, for several members written by one later save.
    void put(const std::string& key, Json value);
    // Whether the key is stored (a stored null included); defaults do not count.
    bool contains(const std::string& key) const;
    // The stored keys in the file's order.
    std::vector<std::string> keys() const;
    void save();   // throws std::runtime_error (FileTooLargeError past kSettingsFileMaxBytes)
    void reload(); // file content as is, not completed

    std::vector<std::string> get_skin_names() const;
    // A stored name that is not a text counts as missing.
    std::string get_current_skin() const;
    // Unknown names are ignored: no change, no write.
    void set_current_skin(const std::string& skin_name);

private:
    void load();

    Json data_; // object
    UnreadableFileGuard guard_;
};

} // namespace brindle
