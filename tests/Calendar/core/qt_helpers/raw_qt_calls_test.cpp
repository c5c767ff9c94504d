#include "raw_qt_call_scanner.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

using namespace brindle::test;

namespace {

QStringList whats(const QList<RawCall>& calls)
{
    QStringList out;
    for (const RawCall& c : calls)
        out << QStringLiteral("%1:%2 %3").arg(c.file).arg(c.line).arg(c.what);
    return out;
}

QList<RawCall> scan_one(const QString& code)
{
    QMap<QString, QString> sources;
    sources[QStringLiteral("src/Calendar/x/widgets.h")] =
        QStringLiteral("class GuardedThread : public QThread { };\n"
                       "class NoteDialog : public QDialog { };\n"
                       "class ExportDialog final : public NoteDialog { };\n"
                       "class IndexWorker : public brindle::GuardedThread { };\n"
                       "class Panel : public QWidget { void build(); };\n");
    sources[QStringLiteral("src/Calendar/x/page.cpp")] = code;
    return find_raw_qt_calls(sources);
}

TEST(RawQtCallScanner, FindsEveryForbiddenForm)
{
    const char* cases[] = {
        "void f(QWidget* w) { QMessageBox::warning(w, a, b); }",
        "void f() { QMessageBox :: question(nullptr, a, b); }",
        "void f() { auto c = QColorDialog::getColor(Qt::white); }",
        "void f() { QString p = QFileDialog::getOpenFileName(this, t); }",
        "void f() { QString s = QInputDialog::getText(this, t, l); }",
        "void f() { auto* t = QThread::create([] {}); }",
        "void f() { auto* dlg = new QDialog(this);\n dlg->exec(); }",
        "void f() { ExportDialog d; d.exec(); }",
        "void f() { std::unique_ptr<NoteDialog> d(new NoteDialog); d->exec(); }",
        "void f() { QThread* worker = make(); worker->start(); }",
        "void f() { auto* w = new IndexWorker(this); w->start(QThread::LowPriority); }",
        "void f(QLabel* label) { label->setStyleSheet(css); }",
        "void f() { ui->title->setStyleSheet(css); }",
        "void Panel::build() { setStyleSheet(css); }",
        "void Panel::build() { t->QThread::start(); }",
        "int NoteDialog::run() { return exec(); }",
        "int NoteDialog::run() { return QDialog::exec(); }",
        "void IndexWorker::again() { if (x) { start(); } }",
    };
    for (const char* code : cases)
        EXPECT_EQ(scan_one(QString::fromUtf8(code)).size(), 1)
            << code << "\n"
            << whats(scan_one(QString::fromUtf8(code))).join('\n').toStdString();
}

TEST(RawQtCallScanner, LeavesOrdinaryCallsAlone)
{
    const char* cases[] = {
        "void f() { QTimer* timer = new QTimer(this); timer->start(100); }",
        "int main(int argc, char** argv) { brindle::SafeApp app(argc, argv); return app.exec(); }",
        "void f() { QMenu menu; menu.exec(QCursor::pos()); QEventLoop loop; loop.exec(); }",
        "void f() { QProcess p; p.start(cmd, args); QElapsedTimer clock; clock.start(); }",
        "void f() { qApp->setStyleSheet(css); }",
        "void f() { brindle::exec_dialog(new NoteDialog); brindle::start_thread(new IndexWorker); }",
        "// QMessageBox::warning(this, a, b); dlg->exec();\nvoid f();",
        "/* label->setStyleSheet(x);\n QThread::start(); */ void g();",
        "const char* s = \"QMessageBox::information(\"; auto r = R\"(w->setStyleSheet(x))\";",
        "class Runner { void start(); int exec() const; };",
        "void IndexWorker::work() { exec(); }",
        "void f() { QSqlQuery query(db); query.exec(); }",
        "void f() { int n = 1'000; x.exec(); }",
    };
    for (const char* code : cases)
        EXPECT_TRUE(scan_one(QString::fromUtf8(code)).isEmpty())
            << code << "\n"
            << whats(scan_one(QString::fromUtf8(code))).join('\n').toStdString();
}

TEST(RawQtCallScanner, HelperFilesMayMakeTheirOwnCall)
{
    QMap<QString, QString> sources;
    sources[QStringLiteral("src/Calendar/core/live_threads.cpp")] =
        QStringLiteral("void s(QThread* t) { t->QThread::start(p); }");
    sources[QStringLiteral("src/Calendar/core/widgets/dialog_exec.cpp")] =
        QStringLiteral("int r(QDialog* dialog) { return dialog->exec(); }");
    sources[QStringLiteral("src/Calendar/core/widgets/widget_style_sheet.cpp")] =
        QStringLiteral("void s(QWidget* widget) { widget->setStyleSheet(x); }");
    EXPECT_TRUE(find_raw_qt_calls(sources).isEmpty()) << whats(find_raw_qt_calls(sources)).join('\n').toStdString();

    // ...but not another helper's call.
    sources[QStringLiteral("src/Calendar/core/widgets/dialog_exec.cpp")] =
        QStringLiteral("void s(QThread* t) { t->start(); }");
    EXPECT_EQ(find_raw_qt_calls(sources).size(), 1);
}

TEST(RawQtCalls, ProjectCodeGoesThroughTheHelpers)
{
    const QDir root(QStringLiteral(BRINDLE_SOURCE_DIR));
    QMap<QString, QString> sources;
    QDirIterator it(root.filePath(QStringLiteral("src")), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        sources[root.relativeFilePath(path)] = QString::fromUtf8(read_bytes(path));
    }
    ASSERT_TRUE(sources.contains(QStringLiteral("src/Calendar/core/live_threads.cpp")));
    const QList<RawCall> calls = find_raw_qt_calls(sources);
    EXPECT_TRUE(calls.isEmpty()) << "use start_thread, exec_dialog, set_widget_style_sheet and the zh_dialogs "
                                    "helpers instead of:\n"
                                 << whats(calls).join('\n').toStdString();
}

} // namespace
