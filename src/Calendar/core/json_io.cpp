#include "Calendar/core/json_io.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/file_too_large_error.h"
#include "Calendar/core/json_depth.h"

#include <QFileInfo>

#include <stdexcept>

namespace brindle {
namespace {

class JsonWriter {
public:
    explicit JsonWriter(const JsonFormat& format) : format_(format), newline_(format.crlf ? "\r\n" : "\n") { }

    std::string write(const Json& value)
    {
        out_.clear();
        write_value(value, 0);
        return std::move(out_);
    }

private:
    void write_value(const Json& value, int depth)
    {
        if (depth >= kMaxJsonDepth && value.is_structured())
            throw std::runtime_error("value nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        if (value.is_object())
            emit_container(value, depth, '{', '}', true);
        else if (value.is_array())
            emit_container(value, depth, '[', ']', false);
        else
            out_ += value.dump(-1, ' ', format_.ensure_ascii);
    }

    void emit_container(const Json& value, int depth, char open, char close, bool is_object)
    {
        out_ += open;
        if (value.empty()) {
            out_ += close;
            return;
        }
        const bool spread = format_.indent >= 0;
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out_ += spread ? "," : format_.item_separator;
            first = false;
            if (spread) {
                out_ += newline_;
                out_.append(static_cast<size_t>(format_.indent * (depth + 1)), ' ');
            }
            if (is_object) {
                out_ += Json(it.key()).dump(-1, ' ', format_.ensure_ascii);
                out_ += format_.key_separator;
            }
            write_value(it.value(), depth + 1);
        }
        if (spread) {
            out_ += newline_;
            out_.append(static_cast<size_t>(format_.indent * depth), ' ');
        }
        out_ += close;
    }

    const JsonFormat& format_;
    std::string newline_;
    std::string out_;
};

} // namespace

std::string dump_json(const Json& value, const JsonFormat& format)
{
    return JsonWriter(format).write(value);
}

std::optional<Json> parse_json_bytes(std::string_view bytes)
{
    // The parser would skip a byte-order mark; such a file counts as unreadable.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF
        && static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
        return std::nullopt;
    if (json_nesting_too_deep(bytes))
        return std::nullopt;
    Json value = Json::parse(bytes.data(), bytes.data() + bytes.size(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

bool holds_json_object(const QByteArray& bytes)
{
    const auto value = parse_json_bytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return value && value->is_object();
}

Json default_for_path(const QString& file_path)
{
    return file_path.endsWith(QLatin1String("config.json")) ? Json::object() : Json::array();
}

JsonLoadResult load_json_ex(const QString& file_path, const Json& default_value, qint64 max_bytes,
                            std::optional<QByteArray>* bytes_read)
{
    if (bytes_read)
        bytes_read->reset();
    // A write of the file still in line is what the reader asked to read.
    wait_for_queued_writes(file_path);
    const QFileInfo info(file_path);
    if (!info.exists())
        return {default_value, JsonLoadStatus::Missing};
    if (info.isFile() && info.size() > max_bytes) {
        _log_note(QStringLiteral("%1: %2 bytes, more than the %3 such a file may hold; not read")
                      .arg(file_path)
                      .arg(info.size())
                      .arg(max_bytes));
        return {default_value, JsonLoadStatus::Unreadable};
    }
    bool ok = false;
    const QByteArray bytes = read_file_bytes(file_path, &ok, max_bytes);
    if (!ok)
        return {default_value, JsonLoadStatus::Unreadable};
    if (bytes_read)
        *bytes_read = bytes;
    // Parsed in place: a second copy of a large file would only raise the peak.
    auto parsed = parse_json_bytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!parsed)
        return {default_value, JsonLoadStatus::Unreadable};
    return {std::move(*parsed), JsonLoadStatus::Ok};
}

Json load_json(const QString& file_path, const std::optional<Json>& default_value)
{
    return load_json_ex(file_path, default_value ? *default_value : default_for_path(file_path)).value;
}

QByteArray json_file_bytes(const QString& file_path, const Json& data, qint64 max_bytes)
{
    std::string text;
    try {
        text = dump_json(data);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("value has no JSON form: ") + e.what());
    }
    refuse_past_bound(file_path, qint64(text.size()), max_bytes);
    return QByteArray::fromStdString(text);
}

void save_json(const QString& file_path, const Json& data, qint64 max_bytes)
{
    write_file_atomic(file_path, json_file_bytes(file_path, data, max_bytes));
}

} // namespace brindle
