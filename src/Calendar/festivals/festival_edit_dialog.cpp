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

    name_edit_ = new QLineEdit(this);
    layout->addRow(QStringLiteral("节日名称:"), name_edit_);

    type_combo_ = new QComboBox(this);
    type_combo_->addItems(
        {QStringLiteral("公历固定日期"), QStringLiteral("农历固定日期"), QStringLiteral("浮动周次 (每月/每周)")});
    layout->addRow(QStringLiteral("类型:"), type_combo_);

    fixed_widget_ = new QWidget(this);
    auto* fixed_layout = new QHBoxLayout(fixed_widget_);
    month_combo_ = new QComboBox(fixed_widget_);
    month_combo_->addItems(month_items() << kEveryMonth);
    day_spin_ = new QSpinBox(fixed_widget_);
    day_spin_->setRange(1, 31);
    fixed_layout->addWidget(month_combo_);
    fixed_layout->addWidget(new QLabel(QStringLiteral("日期:"), fixed_widget_));
    fixed_layout->addWidget(day_spin_);

    weekday_widget_ = new QWidget(this);
    auto* weekday_layout = new QHBoxLayout(weekday_widget_);
    month_combo2_ = new QComboBox(weekday_widget_);
    month_combo2_->addItems(QStringList{kEveryMonth} + month_items());
    week_combo_ = new QComboBox(weekday_widget_);
    week_combo_->addItems({kEveryWeek, QStringLiteral("第1周"), QStringLiteral("第2周"), QStringLiteral("第3周"),
                           QStringLiteral("第4周"), QStringLiteral("第5周")});
    weekday_combo_ = new QComboBox(weekday_widget_);
    weekday_combo_->addItems({QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                              QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                              QStringLiteral("周日")});
    weekday_layout->addWidget(month_combo2_);
    weekday_layout->addWidget(week_combo_);
    weekday_layout->addWidget(weekday_combo_);

    layout->addRow(fixed_widget_);
    layout->addRow(weekday_widget_);

    if (festival)
        prefill(*festival);

    connect(type_combo_, &QComboBox::currentIndexChanged, this, &FestivalEditDialog::on_type_changed);
    on_type_changed(type_combo_->currentIndex());

    buttons_ = _zh_buttonbox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons_);
}

void FestivalEditDialog::prefill(const Json& festival)
{
    if (!festival.is_object())
        throw std::invalid_argument("festival record is not an object");
    name_edit_->setText(json_display_text(festival_field(festival, "name")));
    const Json& type_value = festival_field(festival, "type");
    const bool solar = type_value == "solar";
    const bool lunar = type_value == "lunar";
    type_combo_->setCurrentIndex(solar ? 0 : lunar ? 1 : 2);

    if (solar || lunar) {
        if (festival_flag(festival, "is_monthly")) {
            month_combo_->setCurrentText(kEveryMonth);
        } else {
            month_combo_->setCurrentText(QStringLiteral("%1月").arg(festival_number(festival, "month")));
        }
        const long long day = festival_number(festival, "day");
        if (day < 1 || day > 31)
            throw std::invalid_argument("festival day out of range");
        day_spin_->setValue(int(day));
        return;
    }
    if (festival_flag(festival, "is_weekly"))
        week_combo_->setCurrentText(kEveryWeek);
    else
        week_combo_->setCurrentText(QStringLiteral("第%1周").arg(festival_number(festival, "week_of_month")));
    const long long month = festival_number(festival, "month");
    month_combo2_->setCurrentText(month == 0 ? kEveryMonth : QStringLiteral("%1月").arg(month));
    const long long weekday = festival_number(festival, "weekday");
    if (weekday < 0 || weekday > 6)
        throw std::invalid_argument("festival weekday out of range");
    weekday_combo_->setCurrentIndex(int(weekday));
}

void FestivalEditDialog::on_type_changed(int idx)
{
    const bool fixed = idx == 0 || idx == 1;
    fixed_widget_->setVisible(fixed);
    weekday_widget_->setVisible(!fixed);
}

QString FestivalEditDialog::refusal() const
{
    if (name_edit_->text().trimmed().isEmpty())
        return QStringLiteral("节日名称不能为空");
    if (type_combo_->currentIndex() == 1 && !has_zh_date())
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
    const QString name = name_edit_->text().trimmed();
    CustomFestivalManager& manager = host.festival_manager();
    // An edit overwrites exactly the fields of the chosen kind; a record gone
    // meanwhile is left alone.
    const auto update = [this, &manager](const Json& fields) {
        if (const auto id = record_id(*festival_))
            manager.update_festival(*id, fields);
    };
    const int t = type_combo_->currentIndex();
    if (t == 0 || t == 1) {
        const QString type = t == 0 ? QStringLiteral("solar") : QStringLiteral("lunar");
        const bool is_monthly = month_combo_->currentText() == kEveryMonth;
        const int month = is_monthly ? 0 : number_in(month_combo_->currentText());
        const int day = day_spin_->value();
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
        const int month = month_combo2_->currentText() == kEveryMonth ? 0 : number_in(month_combo2_->currentText());
        const bool is_weekly = week_combo_->currentText() == kEveryWeek;
        const int week_of_month = is_weekly ? 0 : number_in(week_combo_->currentText());
        const int weekday = weekday_combo_->currentIndex();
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
