#pragma once
// Runs tests/xlsx/workbook_tool.py under Debian's Python (with openpyxl) to
// make fixture workbooks and to read workbooks back independently.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace brindle::test {

inline QString workbook_tool_path()
{
    return QStringLiteral(BRINDLE_SOURCE_DIR "/tests/xlsx/workbook_tool.py");
}

// Runs the tool; fails the current test (and returns an empty text) when
// it does not succeed.
inline QByteArray run_workbook_tool(const QStringList& args)
{
    QProcess proc;
    proc.start(QStringLiteral("/usr/bin/python3"), QStringList{workbook_tool_path()} + args);
    if (!proc.waitForFinished(60000) || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        ADD_FAILURE() << "workbook_tool.py " << args.join(u' ').toStdString()
                      << " failed: " << proc.readAllStandardError().toStdString();
        return {};
    }
    return proc.readAllStandardOutput();
}

// What openpyxl reads from `path`: sheets, freeze, rows, bold, widths.
inline QJsonObject openpyxl_view(const QString& path)
{
    return QJsonDocument::fromJson(run_workbook_tool({QStringLiteral("check"), path})).object();
}

} // namespace brindle::test
