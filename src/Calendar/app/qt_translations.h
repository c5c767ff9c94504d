#pragma once
// Qt's own texts (standard buttons, the context menus of line edits, text
// edits and spin boxes) come from Qt's translation files; this finds the two
// Chinese ones and installs them on the application.
#include <QList>
#include <QStringList>

class QCoreApplication;
class QTranslator;

namespace brindle {

// Candidate folders in priority order, without empty entries or repeats:
// Qt's translations path, the Qt prefix's translations folder, then
// <root>/Qt6/translations for the folder of argv[0] and of the executable.
QStringList _qt_translation_dirs();

// Installs qt_zh_CN, then qtbase_zh_CN (installed last, so consulted first),
// each from the first folder where it loads. With BRINDLECAL_I18N_TRACE set,
// writes one trace line. Returns the installed translators.
QList<QTranslator*> _install_qt_translations(QCoreApplication* app);
QList<QTranslator*> _install_qt_translations(QCoreApplication* app, const QStringList& dirs);

// "[i18n] 已装载翻译: ['qm', …]；搜索目录: ['…', …]"
QString _i18n_trace_line(const QList<QTranslator*>& installed, const QStringList& dirs);

} // namespace brindle
