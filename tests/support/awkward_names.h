#pragma once
// Names as old disks and archives hold them, made byte for byte below a
// folder: bytes that are not UTF-8, the bytes of a lone surrogate, a name
// of the full 255 bytes, and a file whose path is longer than PATH_MAX.
// Each comes with a name a user might type for it in a rename and whether
// the disk can hold that name.
#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle::test {

struct AwkwardName {
    const char* label;
    QByteArray rel;    // the bytes below the folder, '/'-separated
    QString rename_to; // what the user types (undecodable bytes as fs_decode spells them)
    bool rename_fits;  // whether the disk takes that name
};

inline QByteArray deep_folders()
{
    QByteArray deep;
    for (int level = 0; level < 18; ++level) // about 4,350 bytes
        deep += QByteArray(236, 'd') + QByteArray::number(1000 + level) + '/';
    return deep;
}

inline QList<AwkwardName> awkward_names()
{
    return {
        {"not UTF-8", "bad\xFF.txt", fs_decode("bad\xFF-2.txt"), true},
        {"lone surrogate", "\xED\xA0\x80-half.txt", QStringLiteral("whole.txt"), true},
        {"255 bytes", QByteArray(251, 'n') + ".txt", QString::fromLatin1(QByteArray(252, 'n') + ".txt"), false},
        {"past PATH_MAX", deep_folders() + "deep.txt", QStringLiteral("deep-renamed.txt"), true},
    };
}

// Makes `rel` below the folder `root` (its bytes), folder by folder, the last
// part a file holding `content`. False when any step fails.
inline bool make_raw_file(const QByteArray& root, const QByteArray& rel, const QByteArray& content)
{
    int dir = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QList<QByteArray> parts = rel.split('/');
    bool ok = dir >= 0;
    for (qsizetype i = 0; ok && i < parts.size(); ++i) {
        const QByteArray& part = parts[i];
        if (i + 1 == parts.size()) {
            const int f = ::openat(dir, part.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
            ok = f >= 0 && ::write(f, content.constData(), size_t(content.size())) == content.size();
            if (f >= 0)
                ::close(f);
            break;
        }
        ::mkdirat(dir, part.constData(), 0755);
        const int next = ::openat(dir, part.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        dir = next;
        ok = dir >= 0;
    }
    if (dir >= 0)
        ::close(dir);
    return ok;
}

// Whether an entry is at the byte path `path`, of any length.
inline bool raw_exists(const QByteArray& path)
{
    struct stat st { };
    return lstat_any_length(path, &st);
}

} // namespace brindle::test
