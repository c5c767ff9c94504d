#pragma once
// System calls on paths spelled by fs_decode (fs_name_codec.h): every call
// acts on the bytes the disk holds, at any length. A path shorter than
// PATH_MAX goes to the kernel whole; a longer one is reached from its
// folder, opened a stretch at a time (long_path_dir.h). Failures leave errno.
#include <QByteArray>
#include <QString>

struct stat;
struct statx;

namespace brindle {

// The folder of an entry, opened, and the entry's last name: the two
// arguments of the *at calls. For a short path the folder is AT_FDCWD and
// the name the whole path.
class EntryAt {
public:
    explicit EntryAt(const QString& path);
    ~EntryAt();
    EntryAt(const EntryAt&) = delete;
    EntryAt& operator=(const EntryAt&) = delete;

    bool ok() const { return error_ == 0; }
    int error() const { return error_; } // errno of opening the folder
    int dir() const { return dir_; }
    const char* name() const { return name_.constData(); }

private:
    int dir_;
    bool own_dir_ = false;
    int error_ = 0;
    QByteArray name_;
};

bool lstat_path(const QString& path, struct stat* out);
bool stat_path(const QString& path, struct stat* out);                  // links followed
bool statx_path(const QString& path, unsigned mask, struct statx* out); // links followed
// Anything at `path`, a dangling link included.
bool path_exists(const QString& path);
// A folder at `path`, links followed.
bool path_is_dir(const QString& path);
// A regular file at `path`, links followed.
bool path_is_file(const QString& path);
// open(2) of the entry; the descriptor or -1.
int open_path(const QString& path, int flags);
// The whole content of a regular file, at most `limit` bytes; false with
// errno set when it cannot be read.
bool read_path_head(const QString& path, qint64 limit, QByteArray* out);

// Whether a program that is given `path` as text reaches the same entry:
// its bytes are the UTF-8 of the text and the kernel takes it whole.
bool path_reachable_as_text(const QString& path);

} // namespace brindle
