#include "support_ntfs/ntfs_reference.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace brindle::test {

QMap<QString, bool> ntfsls_listing(const QString& image)
{
    QProcess p;
    p.start(QStringLiteral("ntfsls"), {QStringLiteral("-R"), QStringLiteral("-F"), image});
    p.waitForFinished(60000);
    QMap<QString, bool> out;
    QString dir;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line == QLatin1String("./") || line == QLatin1String("../"))
            continue;
        if (line.startsWith(QLatin1Char('/')) && line.endsWith(QLatin1String("/:"))) {
            dir = line.chopped(2);
            continue;
        }
        const bool folder = line.endsWith(QLatin1Char('/'));
        out.insert(dir + QLatin1Char('/') + (folder ? line.chopped(1) : line), folder);
    }
    return out;
}

std::uint64_t ntfsinfo_data_size(const QString& image, const QString& rel)
{
    QProcess p;
    p.start(QStringLiteral("ntfsinfo"), {QStringLiteral("-F"), rel, image});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The unnamed stream's first segment: no attribute name, lowest VCN 0.
    static const QRegularExpression block(
        QStringLiteral("Dumping attribute \\$DATA \\(0x80\\)[^\\n]*\\n((?:\\t[^\\n]*\\n)*)"));
    static const QRegularExpression size(QStringLiteral("Data size:\\s+(\\d+)"));
    static const QRegularExpression named(QStringLiteral("Attribute name:"));
    static const QRegularExpression later(QStringLiteral("Lowest VCN\\s+[1-9]"));
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const QString body = it.next().captured(1);
        if (body.contains(named) || body.contains(later))
            continue;
        return size.match(body).captured(1).toULongLong();
    }
    return 0;
}

} // namespace brindle::test
