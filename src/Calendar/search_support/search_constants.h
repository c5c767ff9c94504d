#pragma once
// Fixed values shared by the file index, its workers and the search page.
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace brindle {

inline constexpr int KIND_OTHER = 0;
inline constexpr int KIND_FOLDER = 1;
inline constexpr int KIND_IMAGE = 2;
inline constexpr int KIND_VIDEO = 3;
inline constexpr int KIND_WORD = 4;
inline constexpr int KIND_EXCEL = 5;
inline constexpr int KIND_PDF = 6;

// Type-filter labels and the kind filtered on at the same position.
inline const QStringList& file_type_options()
{
    static const QStringList options = {QStringLiteral("全部类型"), QStringLiteral("文件夹"), QStringLiteral("图片"),
                                        QStringLiteral("视频"),     QStringLiteral("Word"),   QStringLiteral("Excel"),
                                        QStringLiteral("PDF")};
    return options;
}
inline constexpr std::array<std::optional<int>, 7> FILE_TYPE_KIND = {std::nullopt, KIND_FOLDER, KIND_IMAGE, KIND_VIDEO,
                                                                     KIND_WORD,    KIND_EXCEL,  KIND_PDF};

inline constexpr int DEFAULT_RESULT_ROWS = 1000;
inline constexpr int FILTER_SCAN_CAP = 5000;
inline constexpr std::array<int, 3> RESULT_ROW_OPTIONS = {1000, 2000, 5000};
inline constexpr double FS_ACTIVATE_VERIFY_MIN_GAP = 15.0;

inline constexpr std::uint32_t _USN_REASON_DATA_OVERWRITE = 0x1;
inline constexpr std::uint32_t _USN_REASON_DATA_EXTEND = 0x2;
inline constexpr std::uint32_t _USN_REASON_DATA_TRUNCATION = 0x4;
inline constexpr std::uint32_t _USN_REASON_FILE_CREATE = 0x100;
inline constexpr std::uint32_t _USN_REASON_FILE_DELETE = 0x200;
inline constexpr std::uint32_t _USN_REASON_RENAME_OLD_NAME = 0x1000;
inline constexpr std::uint32_t _USN_REASON_RENAME_NEW_NAME = 0x2000;

} // namespace brindle
