#include "raw_qt_call_scanner.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace brindle::test {
namespace {

const QString kThreadHelper = QStringLiteral("src/Calendar/core/live_threads.cpp");
const QString kDialogHelper = QStringLiteral("src/Calendar/core/widgets/dialog_exec.cpp");
const QString kStyleHelper = QStringLiteral("src/Calendar/core/widgets/widget_style_sheet.cpp");

const QStringList kQtDialogs = {
    QStringLiteral("QDialog"),         QStringLiteral("QMessageBox"),      QStringLiteral("QColorDialog"),
    QStringLiteral("QFileDialog"),     QStringLiteral("QInputDialog"),     QStringLiteral("QFontDialog"),
    QStringLiteral("QProgressDialog"), QStringLiteral("QErrorMessage"),    QStringLiteral("QWizard"),
    QStringLiteral("QPrintDialog"),    QStringLiteral("QPageSetupDialog"), QStringLiteral("QPrintPreviewDialog"),
};
const QStringList kQtApps = {QStringLiteral("QApplication"), QStringLiteral("QGuiApplication"),
                             QStringLiteral("QCoreApplication")};

int line_of(const QString& text, qsizetype pos)
{
    return static_cast<int>(text.left(pos).count(QLatin1Char('\n'))) + 1;
}

// class name -> direct base names (last component, no namespace).
QMap<QString, QStringList> read_hierarchy(const QMap<QString, QString>& stripped)
{
    static const QRegularExpression class_re(
        QStringLiteral(R"(\b(?:class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?:([^{;]*)\{)"));
    QMap<QString, QStringList> bases;
    for (const QString& text : stripped) {
        auto it = class_re.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            QStringList names;
            for (const QString& part : m.captured(2).split(QLatin1Char(','))) {
                const QString base = part.trimmed().split(QRegularExpression(QStringLiteral("\\s+"))).last();
                names << base.section(QStringLiteral("::"), -1).section(QLatin1Char('<'), 0, 0);
            }
            bases[m.captured(1)] += names;
        }
    }
    return bases;
}

QSet<QString> derived_closure(const QStringList& roots, const QMap<QString, QStringList>& bases)
{
    QSet<QString> set(roots.begin(), roots.end());
    bool grew = true;
    while (grew) {
        grew = false;
        for (auto it = bases.begin(); it != bases.end(); ++it) {
            if (set.contains(it.key()))
                continue;
            for (const QString& b : it.value()) {
                if (set.contains(b)) {
                    set.insert(it.key());
                    grew = true;
                    break;
                }
            }
        }
    }
    return set;
}

// The declared type of variable `var` in `text`, or empty when not found.
QString declared_type(const QString& text, const QString& var)
{
    const QString v = QRegularExpression::escape(var);
    // auto x = new T(...) / auto* x = new T / T* x = new U: the created type wins.
    const QRegularExpression created(QStringLiteral(R"(\b%1\s*=\s*new\s+([\w:]+))").arg(v));
    QRegularExpressionMatch m = created.match(text);
    if (m.hasMatch())
        return m.captured(1).section(QStringLiteral("::"), -1);
    const QRegularExpression made(
        QStringLiteral(R"(\b%1\s*=\s*(?:std::make_unique|std::make_shared|QSharedPointer)<([\w:]+)>)").arg(v));
    m = made.match(text);
    if (m.hasMatch())
        return m.captured(1).section(QStringLiteral("::"), -1);
    const QRegularExpression wrapped(
        QStringLiteral(
            R"((?:QPointer|std::unique_ptr|std::shared_ptr|QScopedPointer|QSharedPointer)\s*<\s*([\w:]+)\s*>\s*&?\s*%1\b)")
            .arg(v));
    m = wrapped.match(text);
    if (m.hasMatch())
        return m.captured(1).section(QStringLiteral("::"), -1);
    const QRegularExpression plain(QStringLiteral(R"(([\w:]+)\s*[*&]*\s*(?:const\s+)?\b%1\s*(?:[;=({,)\[]|$))").arg(v));
    auto it = plain.globalMatch(text);
    while (it.hasNext()) {
        const QString type = it.next().captured(1).section(QStringLiteral("::"), -1);
        static const QSet<QString> not_types = {QStringLiteral("return"), QStringLiteral("auto"),
                                                QStringLiteral("delete"), QStringLiteral("new"),
                                                QStringLiteral("else"),   QStringLiteral("case")};
        if (!not_types.contains(type) && !type.isEmpty() && !type.at(0).isDigit())
            return type;
    }
    return {};
}

// The class whose member function or body encloses `pos`, or empty.
QString enclosing_class(const QString& text, qsizetype pos)
{
    static const QRegularExpression member_def(QStringLiteral(R"(\b(\w+)::~?\w+\s*\([^;{}]*\)[^;{}]*\{)"));
    static const QRegularExpression class_head(QStringLiteral(R"(\b(?:class|struct)\s+(?:\w+\s+)*?(\w+)[^;{]*\{)"));
    QString best;
    qsizetype best_at = -1;
    for (const QRegularExpression* re : {&member_def, &class_head}) {
        auto it = re->globalMatch(text.left(pos));
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.capturedStart() > best_at) {
                best_at = m.capturedStart();
                best = m.captured(1);
            }
        }
    }
    return best;
}

QString paired_header(const QMap<QString, QString>& stripped, const QString& file)
{
    if (!file.endsWith(QLatin1String(".cpp")))
        return {};
    return stripped.value(file.left(file.size() - 4) + QStringLiteral(".h"));
}

} // namespace

QString strip_comments_and_literals(const QString& text)
{
    QString out = text;
    const qsizetype n = text.size();
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (out[k] != QLatin1Char('\n'))
                out[k] = QLatin1Char(' ');
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"')
                   && (i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('_')))) {
            const qsizetype open = text.indexOf(QLatin1Char('('), i + 2);
            const QString delim = text.mid(i + 2, open - i - 2);
            qsizetype end = open < 0 ? -1 : text.indexOf(QLatin1Char(')') + delim + QLatin1Char('"'), open);
            end = end < 0 ? n : end + delim.size() + 2;
            blank(i + 1, end);
            i = end;
        } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !(i > 0 && text[i - 1].isLetterOrNumber()))) {
            qsizetype k = i + 1;
            while (k < n && text[k] != c && text[k] != QLatin1Char('\n'))
                k += text[k] == QLatin1Char('\\') ? 2 : 1;
            blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

QList<RawCall> find_raw_qt_calls(const QMap<QString, QString>& sources)
{
    QMap<QString, QString> stripped;
    for (auto it = sources.begin(); it != sources.end(); ++it)
        stripped[it.key()] = strip_comments_and_literals(it.value());

    const auto bases = read_hierarchy(stripped);
    const QSet<QString> threads = derived_closure({QStringLiteral("QThread")}, bases);
    const QSet<QString> dialogs = derived_closure(kQtDialogs, bases);
    const QSet<QString> apps = derived_closure(kQtApps, bases);

    static const QRegularExpression static_box(QStringLiteral(
        R"(\b(QMessageBox\s*::\s*(?:information|warning|critical|question)|QColorDialog\s*::\s*getColor|QFileDialog\s*::\s*get\w+|QInputDialog\s*::\s*get\w+|QThread\s*::\s*create)\s*\()"));
    static const QRegularExpression qualified(QStringLiteral(R"(\b(\w+)\s*::\s*(start|exec|setStyleSheet)\s*\()"));
    static const QRegularExpression member(QStringLiteral(R"((\w+)\s*(?:->|\.)\s*(start|exec|setStyleSheet)\s*\()"));
    static const QRegularExpression bare(QStringLiteral(R"((^|[^\w.>:\s])\s*(start|exec|setStyleSheet)\s*\()"));
    static const QRegularExpression bare_after_return(QStringLiteral(R"(\breturn\s+(start|exec|setStyleSheet)\s*\()"));

    QList<RawCall> found;
    for (auto it = stripped.begin(); it != stripped.end(); ++it) {
        const QString& file = it.key();
        const QString& text = it.value();
        const QString header = paired_header(stripped, file);
        auto report = [&](qsizetype pos, const QString& what) { found.append({file, line_of(text, pos), what}); };
        auto forbidden = [&](const QString& type, const QString& call) {
            if (call == QLatin1String("start"))
                return threads.contains(type) && file != kThreadHelper;
            if (call == QLatin1String("exec"))
                return dialogs.contains(type) && file != kDialogHelper;
            return !apps.contains(type) && file != kStyleHelper;
        };

        auto s = static_box.globalMatch(text);
        while (s.hasNext()) {
            const auto m = s.next();
            report(m.capturedStart(), m.captured(1).remove(QLatin1Char(' ')));
        }

        auto q = qualified.globalMatch(text);
        while (q.hasNext()) {
            const auto m = q.next();
            if (forbidden(m.captured(1), m.captured(2)))
                report(m.capturedStart(), m.captured(1) + QStringLiteral("::") + m.captured(2));
        }

        auto mm = member.globalMatch(text);
        while (mm.hasNext()) {
            const auto m = mm.next();
            const QString var = m.captured(1);
            const QString call = m.captured(2);
            QString type;
            if (var == QLatin1String("qApp"))
                type = QStringLiteral("QApplication");
            else if (var == QLatin1String("this"))
                type = enclosing_class(text, m.capturedStart());
            else {
                type = declared_type(text, var);
                if (type.isEmpty() && !header.isEmpty())
                    type = declared_type(header, var);
            }
            // An unknown receiver can only be judged for setStyleSheet, which
            // exists on widgets and the application alone.
            if (type.isEmpty() && call != QLatin1String("setStyleSheet"))
                continue;
            if (forbidden(type, call))
                report(m.capturedStart(2),
                       var + QStringLiteral("->") + call + QStringLiteral(" (") + type + QLatin1Char(')'));
        }

        for (const QRegularExpression* re : {&bare, &bare_after_return}) {
            auto b = re->globalMatch(text);
            while (b.hasNext()) {
                const auto m = b.next();
                const int call_group = re == &bare ? 2 : 1;
                const QString call = m.captured(call_group);
                const QString owner = enclosing_class(text, m.capturedStart(call_group));
                if (forbidden(owner, call))
                    report(m.capturedStart(call_group), call + QStringLiteral(" in ") + owner);
            }
        }
    }
    return found;
}

} // namespace brindle::test
