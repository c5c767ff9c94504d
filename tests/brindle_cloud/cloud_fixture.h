#pragma once
// A fresh cloud module state for one test: its own data folder, its own seal
// master key, no token, no key box yet, every component present.
#include "support/temp_data_dir.h"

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
    static int file_mode(const QString& path);  // permission bits, -1 when missing

    TempDataDir data_;
    QTemporaryDir user_home_;
};

// Runs /usr/bin/python3 with the script; returns its standard output and
// fails the test when it exits with an error.
QByteArray run_python(const QString& script, const QStringList& args = {});

} // namespace brindle::test
