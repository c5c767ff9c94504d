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
    name_edit_ = new QLineEdit;
    form->addRow(QStringLiteral("任务名称:"), name_edit_);

    once_radio_ = new QRadioButton(QStringLiteral("一次性任务"));
    repeat_radio_ = new QRadioButton(QStringLiteral("重复性任务"));
    once_radio_->setChecked(true);
    form->addRow(once_radio_, repeat_radio_);

    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    once_widget_ = new QWidget;
    auto* once_row = new QHBoxLayout(once_widget_);
    once_row->setContentsMargins(0, 0, 0, 0);
    once_date_ = new QDateEdit(today);
    once_date_->setCalendarPopup(true);
    once_time_ = new QTimeEdit(now);
    once_row->addWidget(new QLabel(QStringLiteral("提醒日期:")));
    once_row->addWidget(once_date_);
    once_row->addWidget(new QLabel(QStringLiteral("提醒时间:")));
    once_row->addWidget(once_time_);
    form->addRow(once_widget_);

    repeat_widget_ = new QWidget;
    auto* repeat_form = new QFormLayout(repeat_widget_);
    repeat_form->setContentsMargins(0, 0, 0, 0);
    repeat_type_combo_ = new QComboBox;
    repeat_type_combo_->addItems(kRepeatItems);
    weekly_combo_ = new QComboBox;
    weekly_combo_->addItems(kWeekdayItems);
    monthly_spin_ = new QSpinBox;
    monthly_spin_->setRange(1, 31);
    monthly_spin_->setValue(1);
    start_date_ = new QDateEdit(today);
    start_date_->setCalendarPopup(true);
    end_date_ = new QDateEdit(today.addDays(30));
    end_date_->setCalendarPopup(true);
    repeat_time_ = new QTimeEdit(now);
    repeat_form->addRow(QStringLiteral("重复类型:"), repeat_type_combo_);
    repeat_form->addRow(QStringLiteral("星期:"), weekly_combo_);
    repeat_form->addRow(QStringLiteral("日期:"), monthly_spin_);
    weekly_combo_->hide();
    monthly_spin_->hide();

    if (edit_mode_)
        prefill(task);

    connect(repeat_type_combo_, &QComboBox::currentIndexChanged, this, [this](int) { on_repeat_type_changed(); });
    on_repeat_type_changed();
    repeat_form->addRow(QStringLiteral("开始日期:"), start_date_);
    repeat_form->addRow(QStringLiteral("结束日期:"), end_date_);
    repeat_form->addRow(QStringLiteral("提醒时间:"), repeat_time_);
    form->addRow(repeat_widget_);

    connect(once_radio_, &QRadioButton::toggled, this, [this](bool) { on_type_changed(); });
    connect(repeat_radio_, &QRadioButton::toggled, this, [this](bool) { on_type_changed(); });
    on_type_changed();

    if (default_date)
        set_date_from(once_date_, *default_date);

    auto* buttons = _zh_buttonbox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TaskDialog::prefill(const Json& task)
{
    name_edit_->setText(member_text(task, "name"));
    const bool repeating = member_text(task, "task_type") == QLatin1String("repeat");
    repeat_radio_->setChecked(repeating);
    once_radio_->setChecked(!repeating);
    const QString remind = member_text(task, "remind_time");
    if (!repeating)
        set_date_from(once_date_, member_text(task, "date"));
    if (!remind.isEmpty()) {
        set_time_from(once_time_, remind);
        set_time_from(repeat_time_, remind);
    }
    if (!repeating)
        return;

    const QString rtype = member_text(task, "repeat_type");
    for (int i = 0; i < 3; ++i)
        if (rtype == QLatin1String(kRepeatKeys[i]))
            repeat_type_combo_->setCurrentIndex(i);
    const Json value = task.contains("repeat_value") ? task["repeat_value"] : Json();
    if (rtype == QLatin1String("weekly")) {
        const auto day = json_whole_number(value);
        if (day && *day >= 0 && *day <= 6)
            weekly_combo_->setCurrentIndex(int(*day));
    } else if (rtype == QLatin1String("monthly_by_date")) {
        if (const auto day = json_whole_number(value))
            monthly_spin_->setValue(int(std::clamp<long long>(*day, 1, 31)));
    }
    set_date_from(start_date_, member_text(task, "date"));
    const QString end = member_text(task, "end_date");
    if (!end.isEmpty())
        set_date_from(end_date_, end);
}

void TaskDialog::on_type_changed()
{
    const bool repeating = repeat_radio_->isChecked();
    once_widget_->setVisible(!repeating);
    repeat_widget_->setVisible(repeating);
}

void TaskDialog::on_repeat_type_changed()
{
    const QString text = repeat_type_combo_->currentText();
    weekly_combo_->setVisible(text == QStringLiteral("每周"));
    monthly_spin_->setVisible(text == QStringLiteral("每月"));
}

TaskDialog::SaveResult TaskDialog::save(TaskManager& tasks) const
{
    const QString name = name_edit_->text().trimmed();
    if (name.isEmpty())
        return SaveResult::EmptyName;
    const auto ymd = [](const QDateEdit* e) { return e->date().toString(QStringLiteral("yyyy-MM-dd")); };
    const auto hm = [](const QTimeEdit* e) { return e->time().toString(QStringLiteral("HH:mm")); };

    if (once_radio_->isChecked()) {
        const QString date = ymd(once_date_), time = hm(once_time_);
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

    const int kind = std::clamp(repeat_type_combo_->currentIndex(), 0, 2);
    const std::string rtype = kRepeatKeys[kind];
    Json value = 1;
    if (rtype == "weekly")
        value = weekly_combo_->currentIndex();
    else if (rtype == "monthly_by_date")
        value = monthly_spin_->value();
    const QString start = ymd(start_date_), end = ymd(end_date_), time = hm(repeat_time_);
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
