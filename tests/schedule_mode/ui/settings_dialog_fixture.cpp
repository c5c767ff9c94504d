#include "settings_dialog_fixture.h"

#include "schedule_mode/schedule_file.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace brindle::test {

ScriptedDialogs::ScriptedDialogs()
{
    set_dialog_answer_hook([this](QDialog& d) {
        SeenDialog s{d.windowTitle(), {}};
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            s.text = box->text();
        else if (auto* input = qobject_cast<QInputDialog*>(&d))
            s.text = input->labelText();
        seen_.push_back(s);
        if (answers_.empty()) {
            d.reject();
            return;
        }
        Answer next = std::move(answers_.front());
        answers_.pop_front();
        next(d);
    });
}

ScriptedDialogs::~ScriptedDialogs()
{
    set_dialog_answer_hook({});
}

ScriptedDialogs::Answer ScriptedDialogs::yes()
{
    return [](QDialog& d) { d.done(QMessageBox::Yes); };
}

ScriptedDialogs::Answer ScriptedDialogs::text(const QString& value)
{
    return [value](QDialog& d) {
        dynamic_cast<QInputDialog&>(d).setTextValue(value);
        d.accept();
    };
}

ScriptedDialogs::Answer ScriptedDialogs::file(const QString& path)
{
    return [path](QDialog& d) {
        dynamic_cast<QFileDialog&>(d).selectFile(path);
        d.accept();
    };
}

QStringList ScriptedDialogs::titles() const
{
    QStringList out;
    for (const SeenDialog& s : seen_)
        out << s.title;
    return out;
}

Json slot(const char* start, const char* end)
{
    return Json{{"start", start}, {"end", end}};
}

Json settings_row(const QString& name, const Json& monday)
{
    Json row = schedule_mode::new_row();
    row["name"] = name.toStdString();
    row["weekdays"]["0"] = monday;
    return row;
}

void make_course_folder(const QString& dir)
{
    QDir().mkpath(dir);
    for (int i = 1; i <= 5; ++i) {
        QFile f(QDir(dir).filePath(QStringLiteral("%1.mp3").arg(i, 2, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
    }
}

} // namespace brindle::test
