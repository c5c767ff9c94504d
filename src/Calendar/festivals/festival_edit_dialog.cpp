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
    : SaveOnAcceptDialog(parent), festival_(festival)
{
    setWindowTitle(festival ? QStringLiteral("编辑节日") : QStringLiteral("新增节日"));
    setModal(true);
    auto* layout = new QFormLayout(this);

    ui_.name_edit = new QLineEdit(this);
    layout->addRow(QStringLiteral("节日名称:"), ui_.name_edit);

    ui_.type_combo = new QComboBox(this);
    ui_.type_combo->addItems(
        {QStringLiteral("公历固定日期"), QStringLiteral("农历固定日期"), QStringLiteral("浮动周次 (每月/每周)")});
    layout->addRow(QStringLiteral("类型:"), ui_.type_combo);

    ui_.fixed_widget = new QWidget(this);
    auto* fixed_layout = new QHBoxLayout(ui_.fixed_widget);
    ui_.month_combo = new QComboBox(ui_.fixed_widget);
    ui_.month_combo->addItems(month_items() << kEveryMonth);
    ui_.day_spin = new QSpinBox(ui_.fixed_widget);
    ui_.day_spin->setRange(1, 31);
    fixed_layout->addWidget(ui_.month_combo);
    fixed_layout->addWidget(new QLabel(QStringLiteral("日期:"), ui_.fixed_widget));
    fixed_layout->addWidget(ui_.day_spin);

    ui_.weekday_widget = new QWidget(this);
    auto* weekday_layout = new QHBoxLayout(ui_.weekday_widget);
    ui_.month_combo2 = new QComboBox(ui_.weekday_widget);
    ui_.month_combo2->addItems(QStringList{kEveryMonth} + month_items());
    ui_.week_combo = new QComboBox(ui_.weekday_widget);
    ui_.week_combo->addItems({kEveryWeek, QStringLiteral("第1周"), QStringLiteral("第2周"), QStringLiteral("第3周"),
                              QStringLiteral("第4周"), QStringLiteral("第5周")});
    ui_.weekday_combo = new QComboBox(ui_.weekday_widget);
    ui_.weekday_combo->addItems({QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                 QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                 QStringLiteral("周日")});
    weekday_layout->addWidget(ui_.month_combo2);
    weekday_layout->addWidget(ui_.week_combo);
    weekday_layout->addWidget(ui_.weekday_combo);

    layout->addRow(ui_.fixed_widget);
    layout->addRow(ui_.weekday_widget);

    if (festival)
        prefill(*festival);

    connect(ui_.type_combo, &QComboBox::currentIndexChanged, this, &FestivalEditDialog::on_type_changed);
    on_type_changed(ui_.type_combo->currentIndex());

    ui_.buttons = _zh_buttonbox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this));
    connect(ui_.buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_.buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(ui_.buttons);
}

void FestivalEditDialog::prefill(const Json& festival)
{
    if (!festival.is_object())
        throw std::invalid_argument("festival record is not an object");
    ui_.name_edit->setText(json_display_text(festival_field(festival, "name")));
    const Json& type_value = festival_field(festival, "type");
    const bool solar = type_value == "solar";
    const bool lunar = type_value == "lunar";
    ui_.type_combo->setCurrentIndex(solar ? 0 : lunar ? 1 : 2);

    if (solar || lunar) {
        if (festival_flag(festival, "is_monthly")) {
            ui_.month_combo->setCurrentText(kEveryMonth);
        } else {
            ui_.month_combo->setCurrentText(QStringLiteral("%1月").arg(festival_number(festival, "month")));
        }
        const long long day = festival_number(festival, "day");
        if (day < 1 || day > 31)
            throw std::invalid_argument("festival day out of range");
        ui_.day_spin->setValue(int(day));
        return;
    }
    if (festival_flag(festival, "is_weekly"))
        ui_.week_combo->setCurrentText(kEveryWeek);
    else
        ui_.week_combo->setCurrentText(QStringLiteral("第%1周").arg(festival_number(festival, "week_of_month")));
    const long long month = festival_number(festival, "month");
    ui_.month_combo2->setCurrentText(month == 0 ? kEveryMonth : QStringLiteral("%1月").arg(month));
    const long long weekday = festival_number(festival, "weekday");
    if (weekday < 0 || weekday > 6)
        throw std::invalid_argument("festival weekday out of range");
    ui_.weekday_combo->setCurrentIndex(int(weekday));
}

void FestivalEditDialog::on_type_changed(int idx)
{
    const bool fixed = idx == 0 || idx == 1;
    ui_.fixed_widget->setVisible(fixed);
    ui_.weekday_widget->setVisible(!fixed);
}

QString FestivalEditDialog::refusal() const
{
    if (ui_.name_edit->text().trimmed().isEmpty())
        return QStringLiteral("节日名称不能为空");
    if (ui_.type_combo->currentIndex() == 1 && !has_zh_date())
        return QStringLiteral("未安装zhdate库，无法添加农历节日");
    return {};
}

void FestivalEditDialog::save_accepted(FestivalHost& host)
{
    if (const QString why = refusal(); !why.isEmpty()) {
        ZhMessageBox::warning(this, QStringLiteral("错误"), why);
        return;
    }
    host.refresh_calendar();
}

void FestivalEditDialog::store(FestivalHost& host)
{
    if (!refusal().isEmpty())
        return;
    const QString name = ui_.name_edit->text().trimmed();
    CustomFestivalManager& manager = host.festival_manager();
    // An edit overwrites exactly the fields of the chosen kind; a record gone
    // meanwhile is left alone.
    const auto update = [this, &manager](const Json& fields) {
        if (const auto id = record_id(*festival_))
            manager.update_festival(*id, fields);
    };
    const int t = ui_.type_combo->currentIndex();
    if (t == 0 || t == 1) {
        const QString type = t == 0 ? QStringLiteral("solar") : QStringLiteral("lunar");
        const bool is_monthly = ui_.month_combo->currentText() == kEveryMonth;
        const int month = is_monthly ? 0 : number_in(ui_.month_combo->currentText());
        const int day = ui_.day_spin->value();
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
        const int month =
            ui_.month_combo2->currentText() == kEveryMonth ? 0 : number_in(ui_.month_combo2->currentText());
        const bool is_weekly = ui_.week_combo->currentText() == kEveryWeek;
        const int week_of_month = is_weekly ? 0 : number_in(ui_.week_combo->currentText());
        const int weekday = ui_.weekday_combo->currentIndex();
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
}

} // namespace brindle

#include "moc_festival_edit_dialog.cpp"
