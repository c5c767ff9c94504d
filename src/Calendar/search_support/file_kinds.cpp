#include "Calendar/search_support/file_kinds.h"

namespace brindle {

const QHash<QString, int>& _kind_by_ext()
{
    static const QHash<QString, int> table = [] {
        const struct {
            const char* exts;
            int kind;
        } sets[] = {
            {"jpg jpeg jpe png gif bmp webp tif tiff ico heic heif svg psd xcf raw arw cr2 cr3 "
             "nef orf rw2 jfif avif emf wmf dng kra tga pcx",
             KIND_IMAGE},
            {"mp4 avi mkv mov wmv flv webm mpg mpeg mpe rmvb rm 3gp m4v ts vob m2ts asf divx f4v "
             "mts ogv",
             KIND_VIDEO},
            {"doc docx docm dot dotx dotm wps wpt rtf odt pages", KIND_WORD},
            {"xls xlsx xlsm xlsb xlt xltx xltm et ett csv ods numbers", KIND_EXCEL},
            {"pdf", KIND_PDF},
        };
        QHash<QString, int> map;
        for (const auto& set : sets)
            for (const QString& ext : QString::fromLatin1(set.exts).split(QLatin1Char(' ')))
                map.insert(ext, set.kind);
        return map;
    }();
    return table;
}

namespace file_kinds_detail {

// An extension of up to eight ASCII letters folded to lower case and packed
// into one number; 0 for any other text.
quint64 packed_ascii_ext(QStringView ext)
{
    if (ext.size() > 8)
        return 0;
    quint64 key = 0;
    for (const QChar c : ext) {
        char16_t u = c.unicode();
        if (u == 0 || u >= 0x80)
            return 0;
        if (u >= u'A' && u <= u'Z')
            u = char16_t(u + (u'a' - u'A'));
        key = key << 8 | u;
    }
    return key;
}

// The table again, keyed by packed extension: an index build classifies every
// name, and this lookup allocates nothing.
const QHash<quint64, int>& kind_by_packed_ext()
{
    static const QHash<quint64, int> table = [] {
        QHash<quint64, int> map;
        const QHash<QString, int>& by_ext = _kind_by_ext();
        for (auto it = by_ext.cbegin(); it != by_ext.cend(); ++it)
            map.insert(packed_ascii_ext(it.key()), it.value());
        return map;
    }();
    return table;
}

} // namespace file_kinds_detail

int _classify_kind(const QString& name, bool is_dir)
{
    if (is_dir)
        return KIND_FOLDER;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return KIND_OTHER;
    const QStringView ext = QStringView(name).mid(dot + 1);
    if (const quint64 key = file_kinds_detail::packed_ascii_ext(ext))
        return file_kinds_detail::kind_by_packed_ext().value(key, KIND_OTHER);
    // Other letters may still lower-case into a known extension.
    return _kind_by_ext().value(ext.toString().toLower(), KIND_OTHER);
}

} // namespace brindle
