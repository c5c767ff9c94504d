#include "Calendar/app/task_dialog.h"

#include "Calendar/core/json_values.h"
#include "Calendar/core/task_manager.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace brindle {

namespace {

const QStringList kRepeatItems = {QStringLiteral("每天"), QStringLiteral("每周"), QStringLiteral("每月")};
const char* const kRepeatKeys[] = {"daily", "weekly", "monthly_by_date"};
const QStringList kWeekdayItems = {QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                   QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                   QStringLiteral("周日")};

QString member_text(const Json& record, const char* key)
{
    return json_member_text(record, key).value_or(QString());
}

void set_date_from(QDateEdit* edit, const QString& text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid())
        edit->setDate(d);
}

void set_time_from(QTimeEdit* edit, const QString& text)
{
    const QTime t = QTime::fromString(text, QStringLiteral("HH:mm"));
    if (t.isValid())
        edit->setTime(t);
}

} // namespace

TaskDialog::TaskDialog(QWidget* parent, const std::optional<QString>& default_date, const Json& task)
    : SaveOnAcceptDialog(parent)
{
    edit_mode_ = task.is_object() && !task.empty();
    if (edit_mode_)
        task_id_ = json_whole_number(task.contains("id") ? task["id"] : Json()).value_or(0);
    setWindowTitle(edit_mode_ ? QStringLiteral("编辑任务") : QStringLiteral("新增任务"));
    setModal(true);

    auto* form = new QFormLayout(this);
    ui_.name_edit = new QLineEdit;
    form->addRow(QStringLiteral("任务名称:"), ui_.name_edit);

    ui_.once_radio = new QRadioButton(QStringLiteral("一次性任务"));
    ui_.repeat_radio = new QRadioButton(QStringLiteral("重复性任务"));
    ui_.once_radio->setChecked(true);
    form->addRow(ui_.once_radio, ui_.repeat_radio);

    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    ui_.once_widget = new QWidget;
    auto* once_row = new QHBoxLayout(ui_.once_widget);
    once_row->setContentsMargins(0, 0, 0, 0);
    ui_.once_date = new QDateEdit(today);
    ui_.once_date->setCalendarPopup(true);
    ui_.once_time = new QTimeEdit(now);
    once_row->addWidget(new QLabel(QStringLiteral("提醒日期:")));
    once_row->addWidget(ui_.once_date);
    once_row->addWidget(new QLabel(QStringLiteral("提醒时间:")));
    once_row->addWidget(ui_.once_time);
    form->addRow(ui_.once_widget);

    ui_.repeat_widget = new QWidget;
    auto* repeat_form = new QFormLayout(ui_.repeat_widget);
    repeat_form->setContentsMargins(0, 0, 0, 0);
    ui_.repeat_type_combo = new QComboBox;
    ui_.repeat_type_combo->addItems(kRepeatItems);
    ui_.weekly_combo = new QComboBox;
    ui_.weekly_combo->addItems(kWeekdayItems);
    ui_.monthly_spin = new QSpinBox;
    ui_.monthly_spin->setRange(1, 31);
    ui_.monthly_spin->setValue(1);
    ui_.start_date = new QDateEdit(today);
    ui_.start_date->setCalendarPopup(true);
    ui_.end_date = new QDateEdit(today.addDays(30));
    ui_.end_date->setCalendarPopup(true);
    ui_.repeat_time = new QTimeEdit(now);
    repeat_form->addRow(QStringLiteral("重复类型:"), ui_.repeat_type_combo);
    repeat_form->addRow(QStringLiteral("星期:"), ui_.weekly_combo);
    repeat_form->addRow(QStringLiteral("日期:"), ui_.monthly_spin);
    ui_.weekly_combo->hide();
    ui_.monthly_spin->hide();

    if (edit_mode_)
        prefill(task);

    connect(ui_.repeat_type_combo, &QComboBox::currentIndexChanged, this, [this](int) { on_repeat_type_changed(); });
    on_repeat_type_changed();
    repeat_form->addRow(QStringLiteral("开始日期:"), ui_.start_date);
    repeat_form->addRow(QStringLiteral("结束日期:"), ui_.end_date);
    repeat_form->addRow(QStringLiteral("提醒时间:"), ui_.repeat_time);
    form->addRow(ui_.repeat_widget);

    connect(ui_.once_radio, &QRadioButton::toggled, this, [this](bool) { on_type_changed(); });
    connect(ui_.repeat_radio, &QRadioButton::toggled, this, [this](bool) { on_type_changed(); });
    on_type_changed();

    if (default_date)
        set_date_from(ui_.once_date, *default_date);

    auto* buttons = _zh_buttonbox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TaskDialog::prefill(const Json& task)
{
    ui_.name_edit->setText(member_text(task, "name"));
    const bool repeating = member_text(task, "task_type") == QLatin1String("repeat");
    ui_.repeat_radio->setChecked(repeating);
    ui_.once_radio->setChecked(!repeating);
    const QString remind = member_text(task, "remind_time");
    if (!repeating)
        set_date_from(ui_.once_date, member_text(task, "date"));
    if (!remind.isEmpty()) {
        set_time_from(ui_.once_time, remind);
        set_time_from(ui_.repeat_time, remind);
    }
    if (!repeating)
        return;

    const QString rtype = member_text(task, "repeat_type");
    for (int i = 0; i < 3; ++i)
        if (rtype == QLatin1String(kRepeatKeys[i]))
            ui_.repeat_type_combo->setCurrentIndex(i);
    const Json value = task.contains("repeat_value") ? task["repeat_value"] : Json();
    if (rtype == QLatin1String("weekly")) {
        const auto day = json_whole_number(value);
        if (day && *day >= 0 && *day <= 6)
            ui_.weekly_combo->setCurrentIndex(int(*day));
    } else if (rtype == QLatin1String("monthly_by_date")) {
        if (const auto day = json_whole_number(value))
            ui_.monthly_spin->setValue(int(std::clamp<long long>(*day, 1, 31)));
    }
    set_date_from(ui_.start_date, member_text(task, "date"));
    const QString end = member_text(task, "end_date");
    if (!end.isEmpty())
        set_date_from(ui_.end_date, end);
}

void TaskDialog::on_type_changed()
{
    const bool repeating = ui_.repeat_radio->isChecked();
    ui_.once_widget->setVisible(!repeating);
    ui_.repeat_widget->setVisible(repeating);
}

void TaskDialog::on_repeat_type_changed()
{
    const QString text = ui_.repeat_type_combo->currentText();
    ui_.weekly_combo->setVisible(text == QStringLiteral("每周"));
    ui_.monthly_spin->setVisible(text == QStringLiteral("每月"));
}

TaskDialog::SaveResult TaskDialog::save(TaskManager& tasks) const
{
    const QString name = ui_.name_edit->text().trimmed();
    if (name.isEmpty())
        return SaveResult::EmptyName;
    const auto ymd = [](const QDateEdit* e) { return e->date().toString(QStringLiteral("yyyy-MM-dd")); };
    const auto hm = [](const QTimeEdit* e) { return e->time().toString(QStringLiteral("HH:mm")); };

    if (ui_.once_radio->isChecked()) {
        const QString date = ymd(ui_.once_date), time = hm(ui_.once_time);
        if (edit_mode_) {
            tasks.update_task(task_id_,
                              Json{{"name", name.toStdString()},
                                   {"date", date.toStdString()},
                                   {"task_type", "once"},
                                   {"repeat_type", "none"},
                                   {"repeat_value", nullptr},
                                   {"end_date", nullptr},
                                   {"remind_time", time.toStdString()}});
        } else {
            tasks.add_task(name, date, QStringLiteral("once"), QStringLiteral("none"), nullptr, nullptr,
                           time.toStdString());
        }
        return SaveResult::Saved;
    }

    const int kind = std::clamp(ui_.repeat_type_combo->currentIndex(), 0, 2);
    const std::string rtype = kRepeatKeys[kind];
    Json value = 1;
    if (rtype == "weekly")
        value = ui_.weekly_combo->currentIndex();
    else if (rtype == "monthly_by_date")
        value = ui_.monthly_spin->value();
    const QString start = ymd(ui_.start_date), end = ymd(ui_.end_date), time = hm(ui_.repeat_time);
    if (edit_mode_) {
        tasks.update_task(task_id_,
                          Json{{"name", name.toStdString()},
                               {"date", start.toStdString()},
                               {"task_type", "repeat"},
                               {"repeat_type", rtype},
                               {"repeat_value", value},
                               {"end_date", end.toStdString()},
                               {"remind_time", time.toStdString()}});
    } else {
        tasks.add_task(name, start, QStringLiteral("repeat"), QString::fromStdString(rtype), value, end.toStdString(),
                       time.toStdString());
    }
    return SaveResult::Saved;
}

} // namespace brindle

#include "moc_task_dialog.cpp"
