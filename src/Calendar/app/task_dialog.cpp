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
    : QDialog(parent)
{
    edit_mode_ = task.is_object() && !task.empty();
    if (edit_mode_)
        task_id_ = json_whole_number(task.contains("id") ? task["id"] : Json()).value_or(0);
    setWindowTitle(edit_mode_ ? QStringLiteral("编辑任务") : QStringLiteral("新增任务"));
    setModal(true);

    auto* form = new QFormLayout(this);
    name_edit = new QLineEdit;
    form->addRow(QStringLiteral("任务名称:"), name_edit);

    once_radio = new QRadioButton(QStringLiteral("一次性任务"));
    repeat_radio = new QRadioButton(QStringLiteral("重复性任务"));
    once_radio->setChecked(true);
    form->addRow(once_radio, repeat_radio);

    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    once_widget = new QWidget;
    auto* once_row = new QHBoxLayout(once_widget);
    once_row->setContentsMargins(0, 0, 0, 0);
    once_date = new QDateEdit(today);
    once_date->setCalendarPopup(true);
    once_time = new QTimeEdit(now);
    once_row->addWidget(new QLabel(QStringLiteral("提醒日期:")));
    once_row->addWidget(once_date);
    once_row->addWidget(new QLabel(QStringLiteral("提醒时间:")));
    once_row->addWidget(once_time);
    form->addRow(once_widget);

    repeat_widget = new QWidget;
    auto* repeat_form = new QFormLayout(repeat_widget);
    repeat_form->setContentsMargins(0, 0, 0, 0);
    repeat_type_combo = new QComboBox;
    repeat_type_combo->addItems(kRepeatItems);
    weekly_combo = new QComboBox;
    weekly_combo->addItems(kWeekdayItems);
    monthly_spin = new QSpinBox;
    monthly_spin->setRange(1, 31);
    monthly_spin->setValue(1);
    start_date = new QDateEdit(today);
    start_date->setCalendarPopup(true);
    end_date = new QDateEdit(today.addDays(30));
    end_date->setCalendarPopup(true);
    repeat_time = new QTimeEdit(now);
    repeat_form->addRow(QStringLiteral("重复类型:"), repeat_type_combo);
    repeat_form->addRow(QStringLiteral("星期:"), weekly_combo);
    repeat_form->addRow(QStringLiteral("日期:"), monthly_spin);
    weekly_combo->hide();
    monthly_spin->hide();

    if (edit_mode_)
        prefill(task);

    connect(repeat_type_combo, &QComboBox::currentIndexChanged, this, [this](int) { on_repeat_type_changed(); });
    on_repeat_type_changed();
    repeat_form->addRow(QStringLiteral("开始日期:"), start_date);
    repeat_form->addRow(QStringLiteral("结束日期:"), end_date);
    repeat_form->addRow(QStringLiteral("提醒时间:"), repeat_time);
    form->addRow(repeat_widget);

    connect(once_radio, &QRadioButton::toggled, this, [this](bool) { on_type_changed(); });
    connect(repeat_radio, &QRadioButton::toggled, this, [this](bool) { on_type_changed(); });
    on_type_changed();

    if (default_date)
        set_date_from(once_date, *default_date);

    auto* buttons = _zh_buttonbox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TaskDialog::prefill(const Json& task)
{
    name_edit->setText(member_text(task, "name"));
    const bool repeating = member_text(task, "task_type") == QLatin1String("repeat");
    repeat_radio->setChecked(repeating);
    once_radio->setChecked(!repeating);
    const QString remind = member_text(task, "remind_time");
    if (!repeating)
        set_date_from(once_date, member_text(task, "date"));
    if (!remind.isEmpty()) {
        set_time_from(once_time, remind);
        set_time_from(repeat_time, remind);
    }
    if (!repeating)
        return;

    const QString rtype = member_text(task, "repeat_type");
    for (int i = 0; i < 3; ++i)
        if (rtype == QLatin1String(kRepeatKeys[i]))
            repeat_type_combo->setCurrentIndex(i);
    const Json value = task.contains("repeat_value") ? task["repeat_value"] : Json();
    if (rtype == QLatin1String("weekly")) {
        const auto day = json_whole_number(value);
        if (day && *day >= 0 && *day <= 6)
            weekly_combo->setCurrentIndex(int(*day));
    } else if (rtype == QLatin1String("monthly_by_date")) {
        if (const auto day = json_whole_number(value))
            monthly_spin->setValue(int(std::clamp<long long>(*day, 1, 31)));
    }
    set_date_from(start_date, member_text(task, "date"));
    const QString end = member_text(task, "end_date");
    if (!end.isEmpty())
        set_date_from(end_date, end);
}

void TaskDialog::on_type_changed()
{
    const bool repeating = repeat_radio->isChecked();
    once_widget->setVisible(!repeating);
    repeat_widget->setVisible(repeating);
}

void TaskDialog::on_repeat_type_changed()
{
    const QString text = repeat_type_combo->currentText();
    weekly_combo->setVisible(text == QStringLiteral("每周"));
    monthly_spin->setVisible(text == QStringLiteral("每月"));
}

TaskDialog::SaveResult TaskDialog::save(TaskManager& tasks) const
{
    const QString name = name_edit->text().trimmed();
    if (name.isEmpty())
        return SaveResult::EmptyName;
    const auto ymd = [](const QDateEdit* e) { return e->date().toString(QStringLiteral("yyyy-MM-dd")); };
    const auto hm = [](const QTimeEdit* e) { return e->time().toString(QStringLiteral("HH:mm")); };

    if (once_radio->isChecked()) {
        const QString date = ymd(once_date), time = hm(once_time);
        if (edit_mode_) {
            tasks.update_task(task_id_, Json{{"name", name.toStdString()},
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

    const int kind = std::clamp(repeat_type_combo->currentIndex(), 0, 2);
    const std::string rtype = kRepeatKeys[kind];
    Json value = 1;
    if (rtype == "weekly")
        value = weekly_combo->currentIndex();
    else if (rtype == "monthly_by_date")
        value = monthly_spin->value();
    const QString start = ymd(start_date), end = ymd(end_date), time = hm(repeat_time);
    if (edit_mode_) {
        tasks.update_task(task_id_, Json{{"name", name.toStdString()},
                                         {"date", start.toStdString()},
                                         {"task_type", "repeat"},
                                         {"repeat_type", rtype},
                                         {"repeat_value", value},
                                         {"end_date", end.toStdString()},
                                         {"remind_time", time.toStdString()}});
    } else {
        tasks.add_task(name, start, QStringLiteral("repeat"), QString::fromStdString(rtype), value,
                       end.toStdString(), time.toStdString());
    }
    return SaveResult::Saved;
}

} // namespace brindle

#include "moc_task_dialog.cpp"
