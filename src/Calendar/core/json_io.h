#pragma once
// Reading and writing the program's JSON files.
//
// The written form is fixed byte for byte: indent 2, CR LF between lines, no
// line end after the last bracket, members in insertion order, non-ASCII text
// kept as UTF-8. Network payloads use the compact form (", " and ": ").
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/json_instances.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

using Json = nlohmann::ordered_json;

struct JsonFormat {
    int indent = 2;                    // < 0: everything on one line
    bool crlf = true;                  // line separator CR LF, else LF
    bool ensure_ascii = false;         // escape every non-ASCII character
    const char* item_separator = ", "; // used on one line only
    const char* key_separator = ": ";

    static JsonFormat file() { return {}; }
    static JsonFormat compact(bool ascii = false) { return {-1, false, ascii, ", ", ": "}; }
    static JsonFormat tight(bool ascii = false) { return {-1, false, ascii, ",", ":"}; }
};

// Serialises a value; throws nlohmann::json::exception for text that is not UTF-8.
std::string dump_json(const Json& value, const JsonFormat& format = JsonFormat::file());

enum class JsonLoadStatus { Missing, Ok, Unreadable };

struct JsonLoadResult {
    Json value;
    JsonLoadStatus status = JsonLoadStatus::Missing;
};

// Parses bytes as one JSON value; nullopt for a byte-order mark, bytes that
// are not UTF-8, empty or truncated text.
std::optional<Json> parse_json_bytes(std::string_view bytes);

// The value of the file, or the default when it is missing or unreadable,
// with which of the three it was. A file of more than `max_bytes` is not read
// and counts as unreadable (noted in crash.log). With `bytes_read`, the bytes
// the value was parsed from (nullopt when none could be read).
JsonLoadResult load_json_ex(const QString& file_path, const Json& default_value, qint64 max_bytes = kDataFileMaxBytes,
                            std::optional<QByteArray>* bytes_read = nullptr);

// Whether the bytes parse as one JSON object.
bool holds_json_object(const QByteArray& bytes);

// Default when none is given: an empty object for paths ending in
// "config.json", else an empty array.
Json default_for_path(const QString& file_path);
Json load_json(const QString& file_path, const std::optional<Json>& default_value = std::nullopt);

// The written form of `data` for the file; throws FileTooLargeError when it
// is longer than `max_bytes`, the bound the file's reader accepts, and
// std::runtime_error for a value that has no JSON form.
QByteArray json_file_bytes(const QString& file_path, const Json& data, qint64 max_bytes = kDataFileMaxBytes);

// Replaces the whole file with the written form; throws std::runtime_error on
// failure (a FileWriteError for the disk, a FileTooLargeError, before
// anything is written, past `max_bytes`). The folder is not created.
void save_json(const QString& file_path, const Json& data, qint64 max_bytes = kDataFileMaxBytes);

} // namespace brindle
