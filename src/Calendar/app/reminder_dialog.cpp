#include "Calendar/app/reminder_dialog.h"

#include "Calendar/app/defer_queue.h"
#include "Calendar/app/tasks_view_host.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/date_text.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/save_on_accept_dialog.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/record_ids.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <stdexcept>

namespace brindle {
namespace {

const QString kReminderDialogDeferKey = QStringLiteral("reminder_dlg");

struct RepeatKind {
    const char* text;
    const char* stored;
};
const std::array<RepeatKind, 4> kRepeatKinds = {{
    {"每小时", "hourly"},
    {"每天", "daily"},
    {"每周", "weekly"},
    {"每月", "monthly_by_date"},
}};
const std::array<const char*, 7> kDialogWeekdays = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};

QString text_of(const Json& record, const char* key)
{
    return json_member_text(record, key).value_or(QString());
}

// The widgets of one opening of the form.
struct ReminderForm {
    QDialog* dialog = nullptr;
    QLineEdit* title_edit = nullptr;
    QRadioButton* once_radio = nullptr;
    QRadioButton* repeat_radio = nullptr;
    QWidget* once_widget = nullptr;
    QDateEdit* once_date = nullptr;
    QTimeEdit* once_time = nullptr;
    QSpinBox* duration_spin = nullptr;
    QWidget* repeat_widget = nullptr;
    QComboBox* repeat_type_combo = nullptr;
    QSpinBox* hourly_spin = nullptr;
    QComboBox* weekly_combo = nullptr;
    QSpinBox* monthly_spin = nullptr;
    QDateEdit* start_date_edit = nullptr;
    QDateEdit* end_date_edit = nullptr;
    QWidget* remind_time_widget = nullptr;
    QTimeEdit* remind_time_edit = nullptr;
    QWidget* hourly_minute_widget = nullptr;
    QComboBox* hourly_minute_combo = nullptr;
};

template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QDateEdit* new_date_edit(const QDate& date, const char* name)
{
    auto* edit = named(new QDateEdit(date), name);
    edit->setCalendarPopup(true);
    return edit;
}

// A label and a field side by side.
QWidget* labelled_row(const QString& label, QWidget* field, const char* name, bool zero_margins)
{
    auto* row = named(new QWidget, name);
    auto* layout = new QHBoxLayout(row);
    if (zero_margins)
        layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label));
    layout->addWidget(field);
    return row;
}

ReminderForm build_form(QDialog* dialog, const QDateTime& now)
{
    ReminderForm f;
    f.dialog = dialog;
    const QDate today = now.date();
    auto* form = new QFormLayout(dialog);

    f.title_edit = named(new QLineEdit, "title_edit");
    form->addRow(QStringLiteral("提醒标题:"), f.title_edit);

    f.once_radio = named(new QRadioButton(QStringLiteral("一次性提醒")), "once_radio");
    f.repeat_radio = named(new QRadioButton(QStringLiteral("重复性提醒")), "repeat_radio");
    f.once_radio->setChecked(true);
    form->addRow(f.once_radio, f.repeat_radio);

    f.once_widget = named(new QWidget, "once_widget");
    auto* once_row = new QHBoxLayout(f.once_widget);
    f.once_date = new_date_edit(today, "once_date");
    f.once_time = named(new QTimeEdit(now.time()), "once_time");
    once_row->addWidget(new QLabel(QStringLiteral("提醒日期:")));
    once_row->addWidget(f.once_date);
    once_row->addWidget(new QLabel(QStringLiteral("提醒时间:")));
    once_row->addWidget(f.once_time);
    form->addRow(f.once_widget);

    f.duration_spin = named(new QSpinBox, "duration_spin");
    f.duration_spin->setRange(1, 365);
    f.duration_spin->setValue(1);
    form->addRow(QStringLiteral("持续天数:"), f.duration_spin);

    f.repeat_widget = named(new QWidget, "repeat_widget");
    auto* repeat_form = new QFormLayout(f.repeat_widget);
    f.repeat_type_combo = named(new QComboBox, "repeat_type_combo");
    for (const RepeatKind& kind : kRepeatKinds)
        f.repeat_type_combo->addItem(QString::fromUtf8(kind.text));
    repeat_form->addRow(QStringLiteral("重复类型:"), f.repeat_type_combo);
    f.hourly_spin = named(new QSpinBox, "hourly_spin");
    f.hourly_spin->setRange(1, 24);
    f.hourly_spin->setSuffix(QStringLiteral(" 小时"));
    repeat_form->addRow(QStringLiteral("间隔:"), f.hourly_spin);
    f.weekly_combo = named(new QComboBox, "weekly_combo");
    for (const char* day : kDialogWeekdays)
        f.weekly_combo->addItem(QString::fromUtf8(day));
    repeat_form->addRow(QStringLiteral("星期:"), f.weekly_combo);
    f.monthly_spin = named(new QSpinBox, "monthly_spin");
    f.monthly_spin->setRange(1, 31);
    f.monthly_spin->setSuffix(QStringLiteral(" 日"));
    repeat_form->addRow(QStringLiteral("日期:"), f.monthly_spin);
    f.start_date_edit = new_date_edit(today, "start_date_edit");
    repeat_form->addRow(QStringLiteral("开始日期:"), f.start_date_edit);
    f.end_date_edit = new_date_edit(today.addDays(30), "end_date_edit");
    repeat_form->addRow(QStringLiteral("结束日期:"), f.end_date_edit);
    f.remind_time_edit = named(new QTimeEdit(now.time()), "remind_time_edit");
    f.remind_time_widget = labelled_row(QStringLiteral("提醒时间:"), f.remind_time_edit, "remind_time_widget", true);
    repeat_form->addRow(f.remind_time_widget);
    f.hourly_minute_combo = named(new QComboBox, "hourly_minute_combo");
    for (int minute = 0; minute < 60; ++minute)
        f.hourly_minute_combo->addItem(QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')));
    f.hourly_minute_widget =
        labelled_row(QStringLiteral("提醒分钟:"), f.hourly_minute_combo, "hourly_minute_widget", true);
    repeat_form->addRow(f.hourly_minute_widget);
    form->addRow(f.repeat_widget);
    return f;
}

// int(value or fallback) of the stored repeat value: null, 0 and "" take the
// fallback; a text that is no whole number is an error.
int repeat_number(const Json& record, int fallback)
{
    const auto it = record.find("repeat_value");
    if (it == record.end() || it->is_null())
        return fallback;
    if (const auto whole = json_whole_number(*it))
        return *whole == 0 ? fallback : static_cast<int>(*whole);
    if (it->is_number())
        return it->get<double>() == 0 ? fallback : static_cast<int>(it->get<double>());
    if (it->is_string()) {
        const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
        if (text.isEmpty())
            return fallback;
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok)
            return value == 0 ? fallback : value;
    }
    throw std::invalid_argument("repeat_value is not a whole number");
}

const Json& required(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end())
        throw std::invalid_argument(std::string("reminder without ") + key);
    return *it;
}

void prefill(ReminderForm& f, const Json& r)
{
    f.title_edit->setText(json_display_text(required(r, "title")));
    const QString type = text_of(r, "reminder_type");
    f.repeat_radio->setChecked(type == QLatin1String("repeat"));
    f.once_radio->setChecked(type != QLatin1String("repeat"));

    if (type == QLatin1String("once")) {
        const QString start = json_display_text(required(r, "start_datetime"));
        const auto when = parse_ymd_hm(start);
        if (!when)
            throw std::invalid_argument("time data '" + start.toStdString() + "' does not match '%Y-%m-%d %H:%M'");
        f.once_date->setDate(when->date);
        f.once_time->setTime(QTime(when->hour, when->minute));
        const auto duration = json_whole_number(required(r, "duration"));
        if (!duration)
            throw std::invalid_argument("duration is not a whole number");
        f.duration_spin->setValue(static_cast<int>(std::clamp<long long>(*duration, INT_MIN, INT_MAX)));
    }
    if (type == QLatin1String("repeat")) {
        const QString repeat_type = text_of(r, "repeat_type");
        for (size_t i = 0; i < kRepeatKinds.size(); ++i) {
            if (repeat_type == QLatin1String(kRepeatKinds[i].stored))
                f.repeat_type_combo->setCurrentIndex(static_cast<int>(i));
        }
        if (repeat_type == QLatin1String("hourly"))
            f.hourly_spin->setValue(repeat_number(r, 1));
        if (repeat_type == QLatin1String("weekly")) {
            // A value that names no weekday keeps 周一 rather than an empty choice.
            const int day = repeat_number(r, 0);
            if (day >= 0 && day < f.weekly_combo->count())
                f.weekly_combo->setCurrentIndex(day);
        }
        if (repeat_type == QLatin1String("monthly_by_date"))
            f.monthly_spin->setValue(repeat_number(r, 1));
        const QString start_day = text_of(r, "start_datetime").section(QLatin1Char(' '), 0, 0);
        if (const QDate d = QDate::fromString(start_day, QStringLiteral("yyyy-MM-dd")); d.isValid())
            f.start_date_edit->setDate(d);
        if (const QString end = text_of(r, "repeat_end_date"); !end.isEmpty()) {
            if (const QDate d = QDate::fromString(end, QStringLiteral("yyyy-MM-dd")); d.isValid())
                f.end_date_edit->setDate(d);
        }
        if (repeat_type == QLatin1String("hourly")) {
            const QString remind = r.contains("remind_time") ? text_of(r, "remind_time") : QStringLiteral("00:00");
            const qsizetype colon = remind.indexOf(QLatin1Char(':'));
            f.hourly_minute_combo->setCurrentText(colon < 0 ? QStringLiteral("00") : remind.mid(colon + 1));
        }
    }
    // An hourly reminder's "00:MM" is a minute of every hour, no time of day:
    // switched to another repeat it starts from 08:00, not from 00:MM.
    const bool hourly =
        text_of(r, "reminder_type") == QLatin1String("repeat") && text_of(r, "repeat_type") == QLatin1String("hourly");
    const QString remind = r.contains("remind_time") && !hourly ? text_of(r, "remind_time") : QStringLiteral("08:00");
    if (const QTime t = QTime::fromString(remind, QStringLiteral("HH:mm")); t.isValid())
        f.remind_time_edit->setTime(t);
}

void on_repeat_type_changed(ReminderForm& f)
{
    const QString text = f.repeat_type_combo->currentText();
    f.hourly_spin->setVisible(text == QStringLiteral("每小时"));
    f.weekly_combo->setVisible(text == QStringLiteral("每周"));
    f.monthly_spin->setVisible(text == QStringLiteral("每月"));
    if (text == QStringLiteral("每小时"))
        f.hourly_spin->setSuffix(QStringLiteral(" 小时"));
    if (text == QStringLiteral("每月"))
        f.monthly_spin->setSuffix(QStringLiteral(" 日"));
}

void on_repeat_type_changed_for_time(ReminderForm& f)
{
    const bool hourly = f.repeat_type_combo->currentText() == QStringLiteral("每小时");
    f.remind_time_widget->setVisible(!hourly);
    f.hourly_minute_widget->setVisible(hourly);
}

void on_type_changed(ReminderForm& f)
{
    const bool repeat = f.repeat_radio->isChecked();
    f.once_widget->setVisible(!repeat);
    f.duration_spin->setVisible(!repeat);
    f.repeat_widget->setVisible(repeat);
    if (repeat)
        on_repeat_type_changed_for_time(f);
}

void wire(const ReminderForm& form)
{
    // Each handler keeps its own copy of the widget pointers; all die with the dialog.
    auto f = std::make_shared<ReminderForm>(form);
    QObject::connect(f->repeat_type_combo, &QComboBox::currentIndexChanged, f->dialog,
                     [f](int) { on_repeat_type_changed(*f); });
    on_repeat_type_changed(*f);
    QObject::connect(f->once_radio, &QRadioButton::toggled, f->dialog, [f](bool) { on_type_changed(*f); });
    QObject::connect(f->repeat_radio, &QRadioButton::toggled, f->dialog, [f](bool) { on_type_changed(*f); });
    QObject::connect(f->repeat_type_combo, &QComboBox::currentIndexChanged, f->dialog,
                     [f](int) { on_repeat_type_changed_for_time(*f); });
    on_type_changed(*f);
    on_repeat_type_changed_for_time(*f);
}

// What the closed form says, read before anything else can run.
struct FormValues {
    QString title;
    bool once = true;
    QDate once_date;
    QString once_time;
    int duration = 1;
    QString repeat_type;
    Json repeat_value;
    QString start_day;
    QString end_day;
    QString remind_time; // of a repeating reminder
};

FormValues read_form(const ReminderForm& f)
{
    FormValues v;
    v.title = f.title_edit->text().trimmed();
    v.once = f.once_radio->isChecked();
    v.once_date = f.once_date->date();
    v.once_time = f.once_time->time().toString(QStringLiteral("HH:mm"));
    v.duration = f.duration_spin->value();
    const QString kind = f.repeat_type_combo->currentText();
    for (const RepeatKind& k : kRepeatKinds) {
        if (kind == QString::fromUtf8(k.text))
            v.repeat_type = QString::fromLatin1(k.stored);
    }
    if (v.repeat_type == QLatin1String("hourly"))
        v.repeat_value = f.hourly_spin->value();
    else if (v.repeat_type == QLatin1String("weekly"))
        v.repeat_value = f.weekly_combo->currentIndex();
    else if (v.repeat_type == QLatin1String("monthly_by_date"))
        v.repeat_value = f.monthly_spin->value();
    else
        v.repeat_value = 1;
    v.start_day = f.start_date_edit->date().toString(QStringLiteral("yyyy-MM-dd"));
    v.end_day = f.end_date_edit->date().toString(QStringLiteral("yyyy-MM-dd"));
    v.remind_time = v.repeat_type == QLatin1String("hourly")
        ? QStringLiteral("00:") + f.hourly_minute_combo->currentText()
        : f.remind_time_edit->time().toString(QStringLiteral("HH:mm"));
    return v;
}

void save(ReminderManager& reminders, const std::optional<long long>& id, const FormValues& v)
{
    if (v.once) {
        const QString start = format_ymd(v.once_date) + QLatin1Char(' ') + v.once_time;
        if (!id) {
            reminders.add_reminder(v.title, start, v.duration, QStringLiteral("once"), QStringLiteral("none"), nullptr,
                                   nullptr, v.once_time);
            return;
        }
        reminders.update_reminder(*id,
                                  Json{{"title", v.title.toStdString()},
                                       {"start_datetime", start.toStdString()},
                                       {"duration", v.duration},
                                       {"reminder_type", "once"},
                                       {"remind_time", v.once_time.toStdString()},
                                       {"end_date", format_ymd(v.once_date.addDays(v.duration - 1)).toStdString()},
                                       {"repeat_type", "none"},
                                       {"repeat_value", nullptr},
                                       {"repeat_end_date", nullptr}});
        return;
    }
    const QString start = v.start_day + QLatin1Char(' ') + v.remind_time;
    if (!id) {
        reminders.add_reminder(v.title, start, 1, QStringLiteral("repeat"), v.repeat_type, v.repeat_value,
                               v.end_day.toStdString(), v.remind_time);
        return;
    }
    reminders.update_reminder(*id,
                              Json{{"title", v.title.toStdString()},
                                   {"start_datetime", start.toStdString()},
                                   {"duration", 1},
                                   {"reminder_type", "repeat"},
                                   {"repeat_type", v.repeat_type.toStdString()},
                                   {"repeat_value", v.repeat_value},
                                   {"repeat_end_date", v.end_day.toStdString()},
                                   {"remind_time", v.remind_time.toStdString()},
                                   {"end_date", v.end_day.toStdString()}});
}

} // namespace

ReminderDialog::ReminderDialog(QWidget* window, DeferQueue* queue, std::function<bool()> closing,
                               ReminderManager& reminders, TasksViewHost& host, LocalClock clock)
    : QObject(window), window_(window), queue_(queue), closing_(std::move(closing)), reminders_(reminders), host_(host),
      clock_(std::move(clock))
{
}

void ReminderDialog::add_reminder_dialog(std::optional<Json> reminder, std::function<void()> on_done)
{
    if ((closing_ && closing_()) || reminder_dlg_open_)
        return;
    reminder_dlg_open_ = true;
    if (!queue_) {
        _add_reminder_dialog_now(reminder, on_done);
        return;
    }
    QPointer<ReminderDialog> self(this);
    queue_->_defer(
        0,
        [self, reminder, on_done] {
            if (self)
                self->_add_reminder_dialog_now(reminder, on_done);
        },
        kReminderDialogDeferKey);
    if (!queue_->contains(kReminderDialogDeferKey))
        _add_reminder_dialog_now(reminder, on_done);
}

void ReminderDialog::_add_reminder_dialog_now(const std::optional<Json>& reminder, const std::function<void()>& on_done)
{
    auto finish = [this, &on_done] {
        reminder_dlg_open_ = false;
        if (!on_done)
            return;
        try {
            on_done();
        } catch (...) {
            _log_exc(QStringLiteral("add_reminder_dialog.on_done"));
        }
    };
    try {
        _build_reminder_dialog(reminder);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void ReminderDialog::_build_reminder_dialog(const std::optional<Json>& reminder)
{
    const bool editing = reminder.has_value() && !reminder->is_null();
    std::optional<long long> id;
    if (editing) {
        id = record_id(*reminder);
        if (!id)
            throw std::invalid_argument("reminder without id");
    }
    // Owned here until the modal run takes it, so a record that cannot be
    // shown leaves no dialog behind.
    auto dialog = std::make_unique<SaveOnAcceptDialog>(window_.data());
    dialog->setWindowTitle(editing ? QStringLiteral("编辑提醒") : QStringLiteral("新增提醒"));
    dialog->setModal(true);
    ReminderForm form = build_form(dialog.get(), clock_());
    if (editing)
        prefill(form, *reminder);
    wire(form);
    auto* buttons = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel), "buttons");
    _zh_buttonbox(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    static_cast<QFormLayout*>(dialog->layout())->addRow(buttons);

    // The form is stored at OK, before the dialog closes: a write that fails
    // is shown and the dialog stays open with what was typed.
    bool empty_title = false;
    dialog->set_save([this, &form, &id, &empty_title] {
        const FormValues values = read_form(form);
        empty_title = values.title.isEmpty();
        if (!empty_title)
            save(reminders_, id, values);
    });
    QDialog* shown = dialog.release();
    QPointer<QDialog> alive(shown);
    const int result = exec_dialog(shown);
    if (result != QDialog::Accepted || !alive)
        return;
    if (empty_title) {
        ZhMessageBox::warning(shown, QStringLiteral("错误"), QStringLiteral("提醒标题不能为空"));
        return;
    }
    host_.refresh_tasks_and_reminders();
}

} // namespace brindle

#include "moc_reminder_dialog.cpp"
