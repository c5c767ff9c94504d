#include "uiset/skin_tab.h"

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/config.h"
#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/skins.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "uiset/setting_values.h"
#include "uiset/ui_set.h"
#include "uiset/ui_set_host.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace brindle {
namespace {

// The keys a user skin holds, in this order.
const char* const kUserSkinKeys[] = {
    "window_bg_color", "window_alpha",   "title_bg_color", "title_bg_alpha",    "right_bg_color",
    "right_bg_alpha",  "week_bg_color",  "week_bg_alpha",  "calendar_bg_color", "calendar_bg_alpha",
    "today_bg_color",  "today_bg_alpha", "grid_color",     "grid_width",
};

const QColor kCurrentSkinColor(0, 150, 0);

} // namespace

SkinTab::SkinTab(const StyleDialogContext& ctx) : ctx_(ctx)
{
    auto* tab_layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("皮肤选择"));
    set_widget_style_sheet(group, ctx_.groupbox_style);
    auto* layout = new QVBoxLayout(group);

    skin_list_ = new QListWidget;
    skin_list_->setObjectName(QStringLiteral("skin_list"));
    skin_list_->setFixedHeight(200);
    const QString current = QString::fromStdString(ctx_.host.host_config().get_current_skin());
    fill_skin_list(current);
    layout->addWidget(skin_list_);

    preview_label_ = new QLabel;
    preview_label_->setObjectName(QStringLiteral("preview_label"));
    preview_label_->setTextFormat(Qt::PlainText); // a skin's name as the user gave it
    preview_label_->setAlignment(Qt::AlignCenter);
    preview_label_->setFixedHeight(80);
    set_widget_style_sheet(preview_label_,
                           QStringLiteral("border: 1px solid %1; border-radius: 5px; padding: 5px;")
                               .arg(ctx_.th.at(QStringLiteral("box_border"))));
    layout->addWidget(preview_label_);
    connect(skin_list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { on_skin_selected(item); });
    // Enter or a double-click on a skin applies it, as "应用皮肤" does; Enter
    // never reaches the dialog's "关闭".
    const auto apply_current = [this] {
        on_skin_selected(skin_list_->currentItem());
        apply_skin();
    };
    connect(skin_list_, &QListWidget::itemDoubleClicked, this, apply_current);
    enter_runs({skin_list_}, apply_current);

    auto* buttons = new QHBoxLayout;
    auto* apply_btn = new QPushButton(QStringLiteral("应用皮肤"));
    apply_btn->setObjectName(QStringLiteral("apply_skin_btn"));
    auto* save_btn = new QPushButton(QStringLiteral("保存当前为皮肤"));
    save_btn->setObjectName(QStringLiteral("save_skin_btn"));
    buttons->addWidget(apply_btn);
    buttons->addWidget(save_btn);
    buttons->addStretch();
    layout->addLayout(buttons);
    tab_layout->addWidget(group);
    connect(apply_btn, &QPushButton::clicked, this, [this] { apply_skin(); });
    connect(save_btn, &QPushButton::clicked, this, [this] { save_current_as_skin(); });

    for (int row = 0; row < skin_list_->count(); ++row) {
        if (skin_list_->item(row)->text() == current) {
            skin_list_->setCurrentRow(row);
            on_skin_selected(skin_list_->item(row));
            break;
        }
    }
}

void SkinTab::fill_skin_list(const QString& highlighted)
{
    skin_list_->clear();
    for (const std::string& name : ctx_.host.host_config().get_skin_names()) {
        auto* item = new QListWidgetItem(QString::fromStdString(name));
        if (item->text() == highlighted)
            item->setForeground(kCurrentSkinColor);
        skin_list_->addItem(item);
    }
}

void SkinTab::on_skin_selected(QListWidgetItem* item)
{
    if (!item)
        return;
    const std::string name = item->text().toStdString();
    const Json& table = skins();
    const Json skin = table.contains(name) ? table[name] : Json::object();
    const QString stored = skin.contains("window_bg_color") ? json_text(skin["window_bg_color"]) : QString();
    const QString bg = skin.contains("window_bg_color") ? stored : QStringLiteral("#f0f0f0");
    preview_label_->setText(item->text() + QLatin1Char('\n') + stored);
    set_widget_style_sheet(preview_label_,
                           QStringLiteral("background-color: %1; color: %2; border-radius: 5px; padding: 10px;")
                               .arg(bg, _contrast_text(QColor(bg))));
}

void SkinTab::apply_skin()
{
    QListWidgetItem* item = skin_list_->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    // The box comes once the skin is both shown and saved.
    struct Outcome {
        bool shown = false;
        std::optional<bool> saved;
    };
    const auto outcome = std::make_shared<Outcome>();
    const QPointer<QWidget> dialog = ctx_.dialog;
    const auto tell = [dialog, name, outcome] {
        if (outcome->shown && outcome->saved.value_or(false) && dialog)
            ZhMessageBox::information(dialog, QStringLiteral("提示"), QStringLiteral("已应用皮肤：") + name);
    };
    save_setting_or_tell(
        ctx_.dialog, "current_skin", QStringLiteral("皮肤"),
        [&] { ctx_.host.host_config().set_current_skin(name.toStdString()); },
        [outcome, tell](bool saved) {
            outcome->saved = saved;
            tell();
        });
    // The shown parts are restyled in turns of their own before the window
    // is painted again, the built pages off screen once each as they come
    // back.
    ctx_.ui.restyle(kRestyleToolPages | kRestyleWindow | kRestyleGround | kRestyleCalendar, [outcome, tell] {
        outcome->shown = true;
        tell();
    });
}

void SkinTab::save_current_as_skin()
{
    auto* name_dialog = new QDialog(ctx_.dialog);
    name_dialog->setObjectName(QStringLiteral("save_skin_dialog"));
    name_dialog->setWindowTitle(QStringLiteral("保存当前皮肤"));
    name_dialog->resize(300, 150);
    auto* layout = new QVBoxLayout(name_dialog);
    layout->addWidget(new QLabel(QStringLiteral("皮肤名称:")));
    auto* name_edit = new QLineEdit;
    name_edit->setObjectName(QStringLiteral("skin_name_edit"));
    layout->addWidget(name_edit);
    auto* box = _zh_buttonbox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    layout->addWidget(box);

    auto do_save = [this, name_dialog, name_edit] {
        const QString name = name_edit->text().trimmed();
        if (name.isEmpty()) {
            ZhMessageBox::warning(name_dialog, QStringLiteral("错误"), QStringLiteral("皮肤名称不能为空"));
            return;
        }
        Json& table = skins();
        if (table.contains(name.toStdString())) {
            const int answer =
                ZhMessageBox::question(name_dialog, QStringLiteral("确认"),
                                       QStringLiteral("皮肤 '") + name + QStringLiteral("' 已存在，是否覆盖？"));
            if (answer != QMessageBox::Yes)
                return;
        }
        Config& cfg = ctx_.host.host_config();
        Json new_skin = Json::object();
        for (const char* key : kUserSkinKeys)
            new_skin[key] = cfg.get(key);
        table[name.toStdString()] = std::move(new_skin);
        cfg.put("current_skin", name.toStdString());
        const bool saved =
            save_setting_or_tell(name_dialog, "skins", QStringLiteral("皮肤 ") + name, [&] { cfg.save(); });
        fill_skin_list(name);
        if (saved)
            ZhMessageBox::information(name_dialog, QStringLiteral("成功"),
                                      QStringLiteral("皮肤 '") + name + QStringLiteral("' 已保存"));
        name_dialog->accept();
    };
    connect(box, &QDialogButtonBox::accepted, name_dialog, do_save);
    connect(box, &QDialogButtonBox::rejected, name_dialog, &QDialog::reject);
    exec_dialog(name_dialog);
}

} // namespace brindle
