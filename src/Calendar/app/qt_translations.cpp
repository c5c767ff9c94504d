#include "Calendar/app/qt_translations.h"

#include "Calendar/core/console_diagnostic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <QVariant>

namespace brindle {

namespace {

// Name of the Qt runtime folder a packaged build ships beside the executable.
const QString QT_RUNTIME_DIR = QStringLiteral("Qt6");

QString quoted_list(const QStringList& items)
{
    QStringList quoted;
    for (const QString& s : items)
        quoted << QLatin1Char('\'') + s + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

QStringList _qt_translation_dirs()
{
    QStringList raw;
    raw << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString prefix = QLibraryInfo::path(QLibraryInfo::PrefixPath);
    if (!prefix.isEmpty())
        raw << QDir(prefix).filePath(QStringLiteral("translations"));

    QStringList roots;
    const QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty() && !args.first().isEmpty())
        roots << QFileInfo(args.first()).absoluteDir().path();
    const QString exe_dir = QCoreApplication::applicationDirPath();
    if (!exe_dir.isEmpty())
        roots << QDir(exe_dir).absolutePath();
    for (const QString& root : roots)
        raw << root + QLatin1Char('/') + QT_RUNTIME_DIR + QStringLiteral("/translations");

    QStringList dirs;
    for (const QString& d : raw)
        if (!d.isEmpty() && !dirs.contains(d))
            dirs << d;
    return dirs;
}

QList<QTranslator*> _install_qt_translations(QCoreApplication* app)
{
    return _install_qt_translations(app, _qt_translation_dirs());
}

QList<QTranslator*> _install_qt_translations(QCoreApplication* app, const QStringList& dirs)
{
    QList<QTranslator*> installed;
    for (const char* name : {"qt_zh_CN", "qtbase_zh_CN"}) {
        for (const QString& dir : dirs) {
            const QString path = dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".qm");
            if (!QFileInfo(path).isFile())
                continue;
            auto* translator = new QTranslator(app);
            if (!translator->load(path) || !QCoreApplication::installTranslator(translator)) {
                delete translator;
                continue;
            }
            installed << translator;
            break;
        }
    }
    QVariantList kept;
    for (QTranslator* t : installed)
        kept << QVariant::fromValue(static_cast<QObject*>(t));
    app->setProperty("_qt_translators", kept);

    if (!qEnvironmentVariableIsEmpty("BRINDLECAL_I18N_TRACE"))
        print_diagnostic_line(_i18n_trace_line(installed, dirs));
    return installed;
}

QString _i18n_trace_line(const QList<QTranslator*>& installed, const QStringList& dirs)
{
    QStringList names;
    for (QTranslator* t : installed)
        names << (t->objectName().isEmpty() ? QStringLiteral("qm") : t->objectName());
    return QStringLiteral("[i18n] 已装载翻译: %1；搜索目录: %2").arg(quoted_list(names), quoted_list(dirs));
}

} // namespace brindle
