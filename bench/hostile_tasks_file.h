#pragma once
// A tasks.json of real records, some 900,000 of them, in 200 MB: far past
// the store's read bound. The start-up benchmarks check it is passed over
// without holding the window back.
#include <QByteArray>
#include <QLatin1Char>
#include <QString>

inline QByteArray hostile_tasks_file()
{
    QByteArray bytes = "[";
    for (int i = 1; bytes.size() < (200 << 20); ++i) {
        if (i > 1)
            bytes += ", ";
        bytes += QStringLiteral(R"({"id": %1, "name": "每周例会与项目进度同步 %1", "date": "2026-12-%2", )"
                                R"("task_type": "once", "repeat_type": "none", "repeat_value": null, )"
                                R"("end_date": null, "remind_time": "09:30", "created": "2026-12-01 10:20:30"})")
                     .arg(i)
                     .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                     .toUtf8();
    }
    return bytes + "]";
}
