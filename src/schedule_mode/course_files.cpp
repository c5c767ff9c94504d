#include "schedule_mode/course_files.h"

#include "schedule_mode/schedule_constants.h"
#include "schedule_mode/schedule_file.h"
#include "Calendar/core/json_values.h"
#include "platform/byte_paths.h"
#include "platform/dir_listing.h"
#include "platform/fs_name_codec.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace brindle::schedule_mode {

namespace course_files_detail {

namespace fs = std::filesystem;

int compare_numbers(const NaturalNumber& a, const NaturalNumber& b)
{
    if (a.digits.size() != b.digits.size())
        return a.digits.size() < b.digits.size() ? -1 : 1;
    return a.digits.compare(b.digits);
}

bool has_extension_in(const QString& name, const std::set<std::string>& exts)
{
    const QString ext = file_extension(name);
    return !ext.isEmpty() && exts.count(ext.toStdString()) > 0;
}

QString file_name_of(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

void walk_folder(const fs::path& folder, const QString& prefix, QStringList& found)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    std::vector<std::pair<NaturalKey, fs::path>> subfolders;
    for (const fs::directory_entry& entry : it) {
        std::error_code kind_ec;
        // The disk's bytes, spelled whole: a name that is not UTF-8 still plays.
        const std::string bytes = entry.path().filename().native();
        const QString name = fs_decode(bytes.data(), bytes.size());
        if (entry.is_symlink(kind_ec) && entry.is_directory(kind_ec))
            continue; // a link to a folder is neither entered nor a file
        if (entry.is_directory(kind_ec))
            subfolders.emplace_back(_sort_name(name), entry.path());
        else if (has_extension_in(name, course_exts()))
            found << prefix + name;
    }
    std::stable_sort(subfolders.begin(), subfolders.end(),
                     [](const auto& a, const auto& b) { return natural_less(a.first, b.first); });
    for (const auto& [key, path] : subfolders) {
        const std::string bytes = path.filename().native();
        walk_folder(path, prefix + fs_decode(bytes.data(), bytes.size()) + QLatin1Char('/'), found);
    }
}

} // namespace course_files_detail

QString file_extension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    qsizetype leading = 0;
    while (leading < name.size() && name[leading] == QLatin1Char('.'))
        ++leading;
    if (dot < leading)
        return {};
    return name.mid(dot).toLower();
}

NaturalKey _sort_name(const QString& s)
{
    NaturalKey key;
    std::u32string text;
    NaturalNumber number;
    bool in_number = false;
    for (const char32_t cp : s.toLower().toUcs4()) {
        const bool digit = QChar::category(cp) == QChar::Number_DecimalDigit;
        if (digit) {
            if (!in_number) {
                key.emplace_back(std::move(text));
                text.clear();
                number.digits.clear();
                in_number = true;
            }
            const int value = QChar::digitValue(cp);
            if (!(number.digits.empty() && value == 0))
                number.digits.push_back(static_cast<char>('0' + value));
        } else {
            if (in_number) {
                key.emplace_back(number);
                in_number = false;
            }
            text.push_back(cp);
        }
    }
    if (in_number)
        key.emplace_back(number);
    key.emplace_back(std::move(text));
    return key;
}

bool natural_less(const NaturalKey& a, const NaturalKey& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (a[i].index() != b[i].index())
            return a[i].index() < b[i].index();
        int order = 0;
        if (const auto* text = std::get_if<std::u32string>(&a[i]))
            order = text->compare(std::get<std::u32string>(b[i]));
        else
            order = course_files_detail::compare_numbers(std::get<NaturalNumber>(a[i]), std::get<NaturalNumber>(b[i]));
        if (order != 0)
            return order < 0;
    }
    return a.size() < b.size();
}

QStringList scan_course_files(const QString& root)
{
    if (root.isEmpty() || !path_is_dir(root))
        return {};
    QStringList found;
    course_files_detail::walk_folder(course_files_detail::fs::path(fs_encode(root).toStdString()), QString(), found);
    struct Keyed {
        NaturalKey folder;
        NaturalKey file;
        QString path;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(found.size());
    for (QString& path : found) {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
        keyed.push_back({_sort_name(cut < 0 ? QString() : path.left(cut)), _sort_name(path.mid(cut + 1)), path});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (natural_less(a.folder, b.folder))
            return true;
        if (natural_less(b.folder, a.folder))
            return false;
        return natural_less(a.file, b.file);
    });
    QStringList ordered;
    ordered.reserve(static_cast<qsizetype>(keyed.size()));
    for (const Keyed& entry : keyed)
        ordered << entry.path;
    return ordered;
}

QStringList list_music_files()
{
    // Listed by the disk's bytes: a name that is not UTF-8 is offered whole.
    const auto entries = list_dir_in_name_order(music_dir());
    if (!entries)
        return {};
    std::vector<std::pair<NaturalKey, QString>> names;
    for (const DirEntry& entry : *entries) {
        if (course_files_detail::has_extension_in(entry.name, audio_exts()))
            names.emplace_back(_sort_name(entry.name), entry.name);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return natural_less(a.first, b.first); });
    QStringList result;
    for (const auto& [key, name] : names)
        result << name;
    return result;
}

ModeConstraints mode_constraints(const QString& play_mode)
{
    if (play_mode == play_modes()[0])
        return {false, false, QStringLiteral("循环天数 / 循环次数不可用")};
    if (play_mode == play_modes()[1])
        return {true, true, QStringLiteral("循环天数、循环次数至少设置 1 个；都设置时达到任一项即结束循环")};
    return {true, false, QStringLiteral("一天内顺序循环播放列表；播放次数不可用")};
}

bool loop_finished(const Json& row, long long days_done, long long count_done)
{
    const auto threshold = [&row](const char* key) {
        if (!row.is_object() || !row.contains(key) || json_is_empty(row[key]))
            return 0;
        return json_int_or(row[key], 0);
    };
    const int loop_days = threshold("loop_days");
    const int loop_count = threshold("loop_count");
    if (loop_days > 0 && days_done >= loop_days)
        return true;
    return loop_count > 0 && count_done >= loop_count;
}

int next_group_start_after_progress(const QStringList& files, const QString& progress_file, const QString& start_file)
{
    if (files.isEmpty())
        return 0;
    for (const QString& candidate : {progress_file, start_file}) {
        if (candidate.isEmpty())
            continue;
        const QString name = course_files_detail::file_name_of(candidate);
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (files[i] == candidate || course_files_detail::file_name_of(files[i]) == name)
                return static_cast<int>((i + 1) % files.size());
        }
    }
    return 0;
}

} // namespace brindle::schedule_mode
