#include "Calendar/app/mem_release_run.h"

#include "platform/working_set.h"

#include <QStringList>

namespace brindle {

const QSet<QString>& _mem_critical()
{
    static const QSet<QString> names = {
        QStringLiteral("services.exe"), QStringLiteral("registry"),     QStringLiteral("fontdrvhost.exe"),
        QStringLiteral("lsass.exe"),    QStringLiteral("secure system"), QStringLiteral("services"),
        QStringLiteral("system"),       QStringLiteral("idle"),         QStringLiteral("memory compression"),
        QStringLiteral("csrss.exe"),    QStringLiteral("ntoskrnl.exe"),  QStringLiteral("winlogon.exe"),
        QStringLiteral("wininit.exe"),  QStringLiteral("dwm.exe"),       QStringLiteral("smss.exe"),
    };
    return names;
}

QSet<QString> _mem_parse_excludes(const QString& text)
{
    QSet<QString> out;
    if (text.isEmpty())
        return out;
    QString joined = text;
    joined.replace(QLatin1Char(','), QLatin1Char('\n'));
    for (const QString& piece : joined.split(QLatin1Char('\n'))) {
        QString name = piece.trimmed().toLower();
        if (name.isEmpty())
            continue;
        if (name.endsWith(QLatin1String(".exe")))
            name.chop(4);
        out.insert(name);
    }
    return out;
}

MemReleaseCounts mem_release_run(WorkingSetLayer& layer, const QSet<QString>& excludes, bool include_self)
{
    MemReleaseCounts counts;
    const std::vector<WorkingSetProcess> processes = layer.list_processes();
    const std::int64_t own = layer.self_pid();
    for (const WorkingSetProcess& p : processes) {
        if (p.pid == own && !include_self) {
            ++counts.skipped;
            continue;
        }
        const QString low = p.name.toLower();
        const QString base = low.endsWith(QLatin1String(".exe")) ? low.chopped(4) : low;
        if (p.critical || _mem_critical().contains(base) || _mem_critical().contains(low) ||
            excludes.contains(base) || excludes.contains(low)) {
            ++counts.skipped;
            continue;
        }
        try {
            if (layer.release(p.pid))
                ++counts.trimmed;
            else
                ++counts.errors;
        } catch (...) {
            ++counts.errors;
        }
    }
    return counts;
}

} // namespace brindle
