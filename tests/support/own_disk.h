#pragma once
// A small tmpfs of the test's own, mounted on a folder: it can be filled
// and remounted read-only as a real disk is. Mounting needs the rights to;
// a test checks mounted() and skips without them.
#include <QString>

namespace brindle::test {

class OwnDisk {
public:
    // `folder` must exist; `size` as mount takes it ("2m").
    explicit OwnDisk(const QString& folder, const QString& size = QStringLiteral("2m"));
    ~OwnDisk();
    OwnDisk(const OwnDisk&) = delete;
    OwnDisk& operator=(const OwnDisk&) = delete;

    bool mounted() const { return mounted_; }
    // "ro" or "rw".
    bool remount(const QString& how) const;
    // Writes a file until the disk has no room left.
    void fill() const;

private:
    QString folder_;
    bool mounted_;
};

} // namespace brindle::test
