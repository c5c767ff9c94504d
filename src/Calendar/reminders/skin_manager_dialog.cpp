#include "Calendar/reminders/skin_manager_dialog.h"

#include "Calendar/core/config.h"
#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/skins.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QPointer>

namespace brindle {

namespace {

const QColor kCurrentSkinColour(0, 150, 0);

QString skin_text(const Json& skin, const char* key, const QString& fallback)
{
    const auto it = skin.find(key);
    if (it == skin.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

const std::vector<std::string>& skin_group_keys()
{
    static const std::vector<std::string> keys = {
        "window_bg_color", "window_alpha",   "title_bg_color", "title_bg_alpha",    "right_bg_color",
        "right_bg_alpha",  "week_bg_color",  "week_bg_alpha",  "calendar_bg_color", "calendar_bg_alpha",
        "today_bg_color",  "today_bg_alpha", "grid_color",     "grid_width"};
    return keys;
}

SkinManagerDialog::SkinManagerDialog(Config& config, AppearanceHooks hooks, QWidget* parent)
    : QDialog(parent), config_(config), hooks_(std::move(hooks))
{
    setWindowTitle(QStringLiteral("皮肤管理"));
    resize(400, 350);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("选择皮肤:")));

    skin_list_ = new QListWidget;
    fill_list(QString::fromStdString(config_.get_current_skin()), true);
    connect(skin_list_, &QListWidget::itemClicked, this, &SkinManagerDialog::on_skin_selected);
    // Enter or a double-click on a skin applies it, as "应用皮肤" does.
    const auto apply_current = [this] {
        if (QListWidgetItem* item = skin_list_->currentItem()) {
            on_skin_selected(item);
            apply_skin();
        }
    };
    connect(skin_list_, &QListWidget::itemDoubleClicked, this, apply_current);
    enter_runs({skin_list_}, apply_current);
    layout->addWidget(skin_list_);

    preview_ = new QLabel;
    preview_->setTextFormat(Qt::PlainText); // a skin's name as the user gave it
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFixedHeight(80);
    set_widget_style_sheet(preview_, QStringLiteral("border: 1px solid #ccc; border-radius: 5px; padding: 5px;"));
    layout->addWidget(preview_);

    auto* buttons = new QHBoxLayout;
    auto* apply_btn = new QPushButton(QStringLiteral("应用皮肤"));
    auto* save_btn = new QPushButton(QStringLiteral("保存当前为皮肤"));
    auto* close_btn = new QPushButton(QStringLiteral("关闭"));
    connect(apply_btn, &QPushButton::clicked, this, &SkinManagerDialog::apply_skin);
    connect(save_btn, &QPushButton::clicked, this, &SkinManagerDialog::save_current_as_skin);
    connect(close_btn, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(apply_btn);
    buttons->addWidget(save_btn);
    buttons->addWidget(close_btn);
    layout->addLayout(buttons);

    const QString current = QString::fromStdString(config_.get_current_skin());
    for (int row = 0; row < skin_list_->count(); ++row) {
        if (skin_list_->item(row)->text() == current) {
            skin_list_->setCurrentRow(row);
            on_skin_selected(skin_list_->item(row));
            break;
        }
    }
}

void SkinManagerDialog::fill_list(const QString& marked, bool with_icon)
{
    skin_list_->clear();
    for (const std::string& name : config_.get_skin_names()) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), skin_list_);
        if (item->text() != marked)
            continue;
        item->setForeground(kCurrentSkinColour);
        if (with_icon)
            item->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    }
}

void SkinManagerDialog::on_skin_selected(QListWidgetItem* item)
{
    const QString name = item->text();
    const Json& table = skins();
    const auto it = table.find(name.toStdString());
    const Json skin = it != table.end() && it->is_object() ? *it : Json::object();
    preview_->setText(name + QLatin1Char('\n') + skin_text(skin, "window_bg_color", QString()));
    set_widget_style_sheet(preview_,
                           QStringLiteral("background-color: %1; color: #333; border-radius: 5px; padding: 10px;")
                               .arg(skin_text(skin, "window_bg_color", QStringLiteral("#f0f0f0"))));
}

void SkinManagerDialog::apply_skin()
{
    QListWidgetItem* item = skin_list_->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    const QPointer<QWidget> self(this);
    save_setting_or_tell(
        this, "current_skin", QStringLiteral("皮肤"), [&] { config_.set_current_skin(name.toStdString()); },
        [self, name](bool saved) {
            if (saved && self)
                ZhMessageBox::information(self, QStringLiteral("提示"), QStringLiteral("已应用皮肤：") + name);
        });
    hooks_.run_apply_styles();
    hooks_.run_update_window_background();
    hooks_.run_refresh_calendar();
}

void SkinManagerDialog::save_current_as_skin()
{
    auto* name_dialog = new QDialog(this);
    name_dialog->setWindowTitle(QStringLiteral("保存当前皮肤"));
    name_dialog->resize(300, 150);
    auto* layout = new QVBoxLayout(name_dialog);
    layout->addWidget(new QLabel(QStringLiteral("皮肤名称:")));
    auto* name_edit = new QLineEdit;
    layout->addWidget(name_edit);
    auto* box = _zh_buttonbox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, name_dialog,
            [this, name_dialog, name_edit] { do_save(name_dialog, name_edit); });
    connect(box, &QDialogButtonBox::rejected, name_dialog, &QDialog::reject);
    exec_dialog(name_dialog);
}

void SkinManagerDialog::do_save(QDialog* name_dialog, QLineEdit* name_edit)
{
    const QString name = name_edit->text().trimmed();
    if (name.isEmpty()) {
        ZhMessageBox::warning(name_dialog, QStringLiteral("错误"), QStringLiteral("皮肤名称不能为空"));
        return;
    }
    Json& table = skins();
    const std::string key = name.toStdString();
    if (table.contains(key)) {
        const int answer =
            ZhMessageBox::question(name_dialog, QStringLiteral("确认"),
                                   QStringLiteral("皮肤 '") + name + QStringLiteral("' 已存在，是否覆盖？"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    Json skin = Json::object();
    for (const std::string& setting : skin_group_keys())
        skin[setting] = config_.get(setting);
    table[key] = std::move(skin);
    config_.put("current_skin", key);
    const bool saved =
        save_setting_or_tell(name_dialog, "skins", QStringLiteral("皮肤 ") + name, [&] { config_.save(); });

    fill_list(name, false);
    if (saved)
        ZhMessageBox::information(name_dialog, QStringLiteral("成功"),
                                  QStringLiteral("皮肤 '") + name + QStringLiteral("' 已保存"));
    name_dialog->accept();
}

void open_skin_manager(QWidget* parent, Config& config, const AppearanceHooks& hooks)
{
    exec_dialog(new SkinManagerDialog(config, hooks, parent));
}

} // namespace brindle

#include "moc_skin_manager_dialog.cpp"
