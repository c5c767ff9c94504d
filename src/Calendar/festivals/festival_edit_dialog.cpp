#include "Calendar/festivals/festival_edit_dialog.h"

#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/festival_record_fields.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/lunar_day_texts.h"
#include "Calendar/core/record_ids.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/festivals/festival_host.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <stdexcept>

namespace brindle {
namespace {

const QString kEveryMonth = QStringLiteral("每月");
const QString kEveryWeek = QStringLiteral("每周");

QStringList month_items()
{
    QStringList items;
    for (int m = 1; m <= 12; ++m)
        items << QStringLiteral("%1月").arg(m);
    return items;
}

// "5月" -> 5; "第3周" -> 3.
int number_in(QString text)
{
    text.remove(QStringLiteral("月")).remove(QStringLiteral("第")).remove(QStringLiteral("周"));
    return text.toInt();
}

} // namespace

FestivalEditDialog::FestivalEditDialog(QWidget* parent, const std::optional<Json>& festival)
    : QDialog(parent), festival_(festival)
{
    setWindowTitle(festival ? QStringLiteral("编辑节日") : QStringLiteral("新增节日"));
    setModal(true);
    auto* layout = new QFormLayout(this);

    name_edit = new QLineEdit(this);
    layout->addRow(QStringLiteral("节日名称:"), name_edit);

    type_combo = new QComboBox(this);
    type_combo->addItems({QStringLiteral("公历固定日期"), QStringLiteral("农历固定日期"),
                          QStringLiteral("浮动周次 (每月/每周)")});
    layout->addRow(QStringLiteral("类型:"), type_combo);

    fixed_widget = new QWidget(this);
    auto* fixed_layout = new QHBoxLayout(fixed_widget);
    month_combo = new QComboBox(fixed_widget);
    month_combo->addItems(month_items() << kEveryMonth);
    day_spin = new QSpinBox(fixed_widget);
    day_spin->setRange(1, 31);
    fixed_layout->addWidget(month_combo);
    fixed_layout->addWidget(new QLabel(QStringLiteral("日期:"), fixed_widget));
    fixed_layout->addWidget(day_spin);

    weekday_widget = new QWidget(this);
    auto* weekday_layout = new QHBoxLayout(weekday_widget);
    month_combo2 = new QComboBox(weekday_widget);
    month_combo2->addItems(QStringList{kEveryMonth} + month_items());
    week_combo = new QComboBox(weekday_widget);
    week_combo->addItems({kEveryWeek, QStringLiteral("第1周"), QStringLiteral("第2周"), QStringLiteral("第3周"),
                          QStringLiteral("第4周"), QStringLiteral("第5周")});
    weekday_combo = new QComboBox(weekday_widget);
    weekday_combo->addItems({QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                             QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                             QStringLiteral("周日")});
    weekday_layout->addWidget(month_combo2);
    weekday_layout->addWidget(week_combo);
    weekday_layout->addWidget(weekday_combo);

    layout->addRow(fixed_widget);
    layout->addRow(weekday_widget);

    if (festival)
        prefill(*festival);

    connect(type_combo, &QComboBox::currentIndexChanged, this, &FestivalEditDialog::on_type_changed);
    on_type_changed(type_combo->currentIndex());

    buttons = _zh_buttonbox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

void FestivalEditDialog::prefill(const Json& festival)
{
    if (!festival.is_object())
        throw std::invalid_argument("festival record is not an object");
    name_edit->setText(json_display_text(festival_field(festival, "name")));
    const Json& type_value = festival_field(festival, "type");
    const bool solar = type_value == "solar";
    const bool lunar = type_value == "lunar";
    type_combo->setCurrentIndex(solar ? 0 : lunar ? 1 : 2);

    if (solar || lunar) {
        if (festival_flag(festival, "is_monthly")) {
            month_combo->setCurrentText(kEveryMonth);
        } else {
            month_combo->setCurrentText(QStringLiteral("%1月").arg(festival_number(festival, "month")));
        }
        const long long day = festival_number(festival, "day");
        if (day < 1 || day > 31)
            throw std::invalid_argument("festival day out of range");
        day_spin->setValue(int(day));
        return;
    }
    if (festival_flag(festival, "is_weekly"))
        week_combo->setCurrentText(kEveryWeek);
    else
        week_combo->setCurrentText(QStringLiteral("第%1周").arg(festival_number(festival, "week_of_month")));
    const long long month = festival_number(festival, "month");
    month_combo2->setCurrentText(month == 0 ? kEveryMonth : QStringLiteral("%1月").arg(month));
    const long long weekday = festival_number(festival, "weekday");
    if (weekday < 0 || weekday > 6)
        throw std::invalid_argument("festival weekday out of range");
    weekday_combo->setCurrentIndex(int(weekday));
}

void FestivalEditDialog::on_type_changed(int idx)
{
    const bool fixed = idx == 0 || idx == 1;
    fixed_widget->setVisible(fixed);
    weekday_widget->setVisible(!fixed);
}

void FestivalEditDialog::save_accepted(FestivalHost& host)
{
    const QString name = name_edit->text().trimmed();
    if (name.isEmpty()) {
        ZhMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("节日名称不能为空"));
        return;
    }
    CustomFestivalManager& manager = host.festival_manager();
    // An edit overwrites exactly the fields of the chosen kind; a record gone
    // meanwhile is left alone.
    const auto update = [this, &manager](const Json& fields) {
        if (const auto id = record_id(*festival_))
            manager.update_festival(*id, fields);
    };
    const int t = type_combo->currentIndex();
    if (t == 0 || t == 1) {
        const QString type = t == 0 ? QStringLiteral("solar") : QStringLiteral("lunar");
        const bool is_monthly = month_combo->currentText() == kEveryMonth;
        const int month = is_monthly ? 0 : number_in(month_combo->currentText());
        const int day = day_spin->value();
        if (type == QLatin1String("lunar") && !has_zh_date()) {
            ZhMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("未安装zhdate库，无法添加农历节日"));
            return;
        }
        if (festival_) {
            update(Json{{"name", name.toStdString()},
                        {"type", type.toStdString()},
                        {"month", month},
                        {"day", day},
                        {"is_monthly", is_monthly}});
        } else {
            manager.add_festival(name, type, month, day, is_monthly);
        }
    } else {
        const int month = month_combo2->currentText() == kEveryMonth ? 0 : number_in(month_combo2->currentText());
        const bool is_weekly = week_combo->currentText() == kEveryWeek;
        const int week_of_month = is_weekly ? 0 : number_in(week_combo->currentText());
        const int weekday = weekday_combo->currentIndex();
        if (festival_) {
            update(Json{{"name", name.toStdString()},
                        {"type", "weekday"},
                        {"month", month},
                        {"week_of_month", week_of_month},
                        {"weekday", weekday},
                        {"is_weekly", is_weekly}});
        } else {
            manager.add_festival(name, QStringLiteral("weekday"), month, nullptr, false, week_of_month, weekday,
                                 is_weekly);
        }
    }
    host.refresh_calendar();
}

} // namespace brindle

#include "moc_festival_edit_dialog.cpp"
