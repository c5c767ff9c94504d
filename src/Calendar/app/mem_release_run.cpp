#include "Calendar/app/mem_release_run.h"

#include "platform/working_set.h"

#include <QStringList>

namespace brindle {

const QSet<QString>& _mem_critical()
{
    static const QSet<QString> names = {
        QStringLiteral("services.exe"), QStringLiteral("registry"),      QStringLiteral("fontdrvhost.exe"),
        QStringLiteral("lsass.exe"),    QStringLiteral("secure system"), QStringLiteral("services"),
        QStringLiteral("system"),       QStringLiteral("idle"),          QStringLiteral("memory compression"),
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

namespace {

// Whether the run leaves `p` alone by rule.
bool left_alone(const WorkingSetProcess& p, std::int64_t own, const QSet<QString>& excludes, bool include_self)
{
    if (p.pid == own && !include_self)
        return true;
    const QString low = p.name.toLower();
    const QString base = low.endsWith(QLatin1String(".exe")) ? low.chopped(4) : low;
    return p.critical || _mem_critical().contains(base) || _mem_critical().contains(low) || excludes.contains(base)
        || excludes.contains(low);
}

double mebibytes(double bytes)
{
    return bytes / 1048576.0;
}

} // namespace

MemReleaseCounts mem_release_run(WorkingSetLayer& layer, const QSet<QString>& excludes, bool include_self,
                                 const MemReleaseHooks& hooks)
{
    MemReleaseCounts counts;
    const std::vector<WorkingSetProcess> processes = layer.list_processes();
    const std::int64_t own = layer.self_pid();
    const int total = int(processes.size());
    int done = 0;
    for (const WorkingSetProcess& p : processes) {
        if (hooks.stop && hooks.stop())
            break;
        if (left_alone(p, own, excludes, include_self)) {
            ++counts.skipped;
        } else {
            const bool own_release = p.pid == own && hooks.around_own;
            if (own_release)
                hooks.around_own(true);
            try {
                if (layer.release(p.pid))
                    ++counts.trimmed;
                else
                    ++counts.errors;
            } catch (...) {
                ++counts.errors;
            }
            if (own_release)
                hooks.around_own(false);
        }
        if (hooks.step)
            hooks.step(++done, total);
    }
    return counts;
}

MemReleaseReport mem_release_measured(WorkingSetLayer& layer, const QSet<QString>& excludes, bool include_self,
                                      const MemReleaseHooks& hooks)
{
    MemReleaseReport report;
    report.avail_before = layer.avail_phys();
    MemReleaseHooks measuring = hooks;
    bool own_released = false;
    measuring.around_own = [&](bool before) {
        (before ? report.self_before : report.self_after) = layer.self_resident();
        own_released = true;
    };
    report.counts = mem_release_run(layer, excludes, include_self, measuring);
    if (!own_released)
        report.self_before = report.self_after = layer.self_resident();
    report.avail_after = layer.avail_phys();
    return report;
}

QString mem_release_summary(const MemReleaseReport& report)
{
    // What the program gave back is its own resident size's fall; the
    // machine's available memory moves with every other program as well.
    // The usual line comes whole, the program's own figure after it.
    const double own = mebibytes(double(report.self_before) - double(report.self_after));
    const double machine = mebibytes(double(report.avail_after) - double(report.avail_before));
    return QString::asprintf("上次释放：处理 %d 个进程，跳过 %d 个；系统可用内存变化 %+.1f MB（本程序释放 %.1f MB）",
                             report.counts.trimmed, report.counts.skipped, machine, own);
}

QString mem_release_progress_text(int done, int total)
{
    return QStringLiteral("正在释放内存：已处理 %1 / %2 个进程…").arg(done).arg(total);
}

} // namespace brindle
