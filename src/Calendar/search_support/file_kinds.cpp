#include "Calendar/search_support/file_kinds.h"

namespace brindle {

const QHash<QString, int>& _KIND_BY_EXT()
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

int _classify_kind(const QString& name, bool is_dir)
{
    if (is_dir)
        return KIND_FOLDER;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return KIND_OTHER;
    return _KIND_BY_EXT().value(name.mid(dot + 1).toLower(), KIND_OTHER);
}

} // namespace brindle
