#pragma once
// A private data folder for one test: created empty, made the program's data
// folder for the test's lifetime, removed afterwards.
#include "support/scratch_dir.h"

#include <QString>

namespace brindle::test {

class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    ScratchDir dir_;
};

QByteArray read_bytes(const QString& path);
void write_bytes(const QString& path, const QByteArray& bytes);

} // namespace brindle::test
