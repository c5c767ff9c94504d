#include "Calendar/core/window_config.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/data_saves.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/settings_file_read.h"
#include "Calendar/core/settings_file_write.h"

#include <QRegularExpression>
#include <QVariantList>
#include <QVariantMap>
#include <utility>

namespace brindle {
namespace {

QVariant json_to_variant(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue(value.get<qlonglong>());
    case Json::value_t::number_unsigned:
        return QVariant::fromValue(value.get<qulonglong>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Json::value_t::array: {
        QVariantList list;
        for (const Json& item : value)
            list.append(json_to_variant(item));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), json_to_variant(it.value()));
        return map;
    }
    default:
        return {};
    }
}

// Bytes of a non-empty Base64 text; nullopt for anything else or bad Base64.
std::optional<QByteArray> decode_base64_text(const Json& value)
{
    if (!value.is_string() || value.get_ref<const std::string&>().empty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(value.get<std::string>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool is_positive_integer(const Json& value)
{
    return value.is_number_unsigned() ? value.get<unsigned long long>() > 0
        : value.is_number_integer()   ? value.get<long long>() > 0
                                      : false;
}

bool all_positive_integers(const Json& values)
{
    for (const Json& v : values) {
        if (!is_positive_integer(v))
            return false;
    }
    return true;
}

// Integer reading of a stored index: whole numbers as they are, fractions
// cut toward zero, texts of decimal digits (with optional sign and blanks).
std::optional<long long> to_integer(const Json& value)
{
    if (value.is_string()) {
        // Only plain decimal digits count here, none of the other forms a
        // number parser may take.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        if (!digits.match(QString::fromStdString(value.get<std::string>()).trimmed()).hasMatch())
            return std::nullopt;
    }
    return loose_int(value);
}

std::optional<std::vector<long long>> to_integer_list(const Json& values)
{
    if (!values.is_array())
        return std::nullopt;
    std::vector<long long> out;
    out.reserve(values.size());
    for (const Json& v : values) {
        const auto n = to_integer(v);
        if (!n)
            return std::nullopt;
        out.push_back(*n);
    }
    return out;
}

} // namespace

WindowConfig::WindowConfig()
{
    reload();
}

void WindowConfig::reload()
{
    const QString path = window_config_file();
    JsonLoadResult loaded = load_settings_json(path);
    // Only an object can hold the layout; anything else is kept aside like an
    // unreadable file before the first write.
    if (loaded.status == JsonLoadStatus::Ok && !loaded.value.is_object())
        loaded = {Json::object(), JsonLoadStatus::Unreadable};
    guard_.remember(path, loaded.status);
    data_ = std::move(loaded.value);
}

void WindowConfig::save()
{
    if (saves_held_) {
        unsaved_ = true;
        return;
    }
    save_settings_json(window_config_file(), guard_, data_);
}

void WindowConfig::hold_saves()
{
    saves_held_ = true;
}

void WindowConfig::release_saves()
{
    saves_held_ = false;
    if (std::exchange(unsaved_, false))
        save();
}

void WindowConfig::store(const char* key, const Json& value)
{
    // The same value again (a layout pass reporting the sizes it was given)
    // leaves the file alone.
    if (const auto it = data_.find(key); it != data_.end() && *it == value)
        return;
    data_[key] = value;
    if (saves_held_) {
        unsaved_ = true;
        return;
    }
    // A layout changes step by step under a drag: the file is written off the
    // thread that asks, in order, and a failure is logged once; the layout
    // holds for this run, like the window's size.
    save_data_in_line([this] { save(); },
                      [](std::exception_ptr error) {
                          if (error)
                              _log_exc_once(QStringLiteral("WindowConfig.store"), error);
                      });
}

Json WindowConfig::stored(const char* key, const Json& fallback) const
{
    const auto it = data_.find(key);
    return it != data_.end() ? *it : fallback;
}

QVariant WindowConfig::get_geometry() const
{
    const Json value = stored("geometry");
    if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
        const auto bytes = decode_base64_text(value);
        return bytes ? QVariant(*bytes) : QVariant();
    }
    return json_to_variant(value);
}

void WindowConfig::set_geometry(const QByteArray& geometry)
{
    store("geometry", geometry.isEmpty() ? Json() : Json(geometry.toBase64().toStdString()));
}

QVariant WindowConfig::get_splitter_state() const
{
    const auto bytes = decode_base64_text(stored("splitter_state"));
    return bytes ? QVariant(*bytes) : QVariant();
}

void WindowConfig::set_splitter_state(const std::optional<QByteArray>& state)
{
    store("splitter_state", state ? Json(state->toBase64().toStdString()) : Json());
}

Json WindowConfig::get_right_panel_width() const
{
    return stored("right_panel_width", 400);
}

void WindowConfig::set_right_panel_width(const Json& width)
{
    store("right_panel_width", width);
}

Json WindowConfig::get_reminder_column_widths() const
{
    return stored("reminder_column_widths", Json::array({120, 230, 200}));
}

bool WindowConfig::has_reminder_column_widths() const
{
    return data_.contains("reminder_column_widths");
}

void WindowConfig::set_reminder_column_widths(const Json& widths)
{
    store("reminder_column_widths", widths);
}

Json WindowConfig::get_file_search_column_widths() const
{
    return stored("file_search_column_widths");
}

std::optional<std::vector<long long>> WindowConfig::get_file_search_manual_cols() const
{
    return to_integer_list(stored("file_search_manual_cols"));
}

void WindowConfig::set_file_search_column_widths(const Json& widths, const Json& manual)
{
    if (!widths.is_array() || widths.size() != 4 || !all_positive_integers(widths))
        return;
    const Json before = data_;
    data_["file_search_column_widths"] = widths;
    if (!manual.is_null()) {
        if (const auto cols = to_integer_list(manual))
            data_["file_search_manual_cols"] = *cols;
    }
    if (data_ != before)
        save();
}

Json WindowConfig::get_file_search_sidebar_width() const
{
    return stored("file_search_sidebar_width");
}

void WindowConfig::set_file_search_sidebar_width(const Json& width)
{
    if (!is_positive_integer(width))
        return;
    store("file_search_sidebar_width", width);
}

Json WindowConfig::get_file_management_column_widths() const
{
    return stored("file_management_column_widths");
}

void WindowConfig::set_file_management_column_widths(const Json& widths)
{
    if (!widths.is_array() || widths.size() < 2 || !all_positive_integers(widths))
        return;
    store("file_management_column_widths", widths);
}

} // namespace brindle
