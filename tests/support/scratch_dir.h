#pragma once
// A temporary folder that goes with everything in it when the test ends,
// names that are not UTF-8 included: QTemporaryDir removes by the names Qt
// decodes, and leaves such a file, and so its folder, behind in /tmp.
#include <QString>
#include <QTemporaryDir>

namespace brindle::test {

class ScratchDir {
public:
    ScratchDir() = default;
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace brindle::test
