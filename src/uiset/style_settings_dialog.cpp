#include "uiset/style_settings_dialog.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "uiset/appearance_tab.h"
#include "uiset/marks_tab.h"
#include "uiset/skin_tab.h"
#include "uiset/staged_tabs.h"
#include "uiset/system_tab.h"
#include "uiset/text_tab.h"
#include "uiset/tool_custom_tab.h"
#include "uiset/ui_set.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace brindle {

QDialog* build_style_settings_dialog(UiSet& ui)
{
    auto dialog = std::make_unique<QDialog>(ui.host().host_window());
    dialog->setObjectName(QStringLiteral("style_settings_dialog"));
    dialog->setWindowTitle(QStringLiteral("样式设置"));
    dialog->resize(800, 600);
    auto* layout = new QVBoxLayout(dialog.get());
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("style_tabs"));
    layout->addWidget(tabs);
    // The tab bar's rules come before any page, so that no page is styled twice.
    const QFontMetrics fm(tabs->tabBar()->font());
    const int h = std::max(30, fm.height() + 16);
    set_widget_style_sheet(tabs, QStringLiteral("QTabBar::tab{min-height:%1px; padding:6px 14px;}").arg(h));
    tabs->tabBar()->setMinimumHeight(h + 5);

    StyleDialogContext ctx{ui, ui.host(), dialog.get(), tabs, _style_settings_theme(), QString()};
    ctx.groupbox_style = _style_groupbox_qss(ctx.th);

    // Built all at once the six tabs hold the window for a long moment at
    // every opening: each is built on its own turn instead.
    auto* pages = new StagedTabs(tabs, QStringLiteral("打开样式设置失败: "));
    pages->add(QStringLiteral("皮肤"), [ctx] { return new SkinTab(ctx); });
    pages->add(QStringLiteral("外观"), [ctx] { return new AppearanceTab(ctx); });
    pages->add(QStringLiteral("文字"), [ctx] { return new TextTab(ctx); });
    pages->add(QStringLiteral("标记"), [ctx] { return new MarksTab(ctx); });
    pages->add(QStringLiteral("工具订制"), [ctx] { return new ToolCustomTab(ctx); });
    pages->add(QStringLiteral("系统"), [ctx] { return new SystemTab(ctx); });

    auto* box = _zh_buttonbox(new QDialogButtonBox(QDialogButtonBox::Close));
    QObject::connect(box, &QDialogButtonBox::rejected, dialog.get(), &QDialog::accept);
    layout->addWidget(box);

    pages->start();
    return dialog.release();
}

void finish_style_settings_dialog(QDialog* dialog)
{
    if (auto* pages = dialog ? dialog->findChild<StagedTabs*>() : nullptr)
        pages->build_all();
}

void UiSet::_open_style_settings_dialog()
{
    try {
        exec_dialog(build_style_settings_dialog(*this));
    } catch (const std::exception& e) {
        _log_exc(QStringLiteral("_open_style_settings_dialog"));
        ZhMessageBox::critical(host_.host_window(), QStringLiteral("错误"),
                               QStringLiteral("打开样式设置失败: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace brindle
