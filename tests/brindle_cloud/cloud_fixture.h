#pragma once
// A fresh cloud module state for one test: its own data folder, its own seal
// master key, no token, no key box yet, every component present.
#include "brindle_cloud/run_async.h"
#include "support/temp_data_dir.h"

#include <QDeadlineTimer>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brindle::test {

class CloudFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString data_file(const QString& name) const { return data_.file(name); }
    QString master_key_path() const;
    // After a nested TempDataDir has gone, point the data folder back here.
    void use_own_data_dir();
    static int file_mode(const QString& path); // permission bits, -1 when missing

    TempDataDir data_;
    QTemporaryDir user_home_;
};

// Runs /usr/bin/python3 with the script; returns its standard output and
// fails the test when it exits with an error.
QByteArray run_python(const QString& script, const QStringList& args = {});

// Blocks until every worker the owner started has ended, so that what the
// test reads next follows from all its requests (bounded so a hang fails).
inline void wait_for_cloud_workers(const QObject* owner)
{
    for (cloud::CloudWorker* worker : cloud::cloud_workers(owner))
        worker->wait(QDeadlineTimer(20000));
}

} // namespace brindle::test
