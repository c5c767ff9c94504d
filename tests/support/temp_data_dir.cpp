#include "support/temp_data_dir.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/startup_log.h"

#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

namespace brindle::test {

TempDataDir::TempDataDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create temporary data folder");
    set_data_dir_override(dir_.path());
}

TempDataDir::~TempDataDir()
{
    // A setting's write still in line would fail once the folder is gone, and
    // its box would come up in a later test, waiting for a click nobody makes.
    if (!wait_for_all_queued_writes(30000))
        ADD_FAILURE() << "a setting's write was still in line 30 s after the test";
    // A mark's line still on its way would otherwise bring the folder back.
    _flush_startup_marks();
    set_data_dir_override(QString());
}

QByteArray read_bytes(const QString& path)
{
    wait_for_queued_writes(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void write_bytes(const QString& path, const QByteArray& bytes)
{
    // A store's save still in line would land over these bytes.
    wait_for_queued_writes(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

} // namespace brindle::test
