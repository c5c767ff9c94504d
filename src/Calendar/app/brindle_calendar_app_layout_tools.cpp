// The hidden tools area (tab column and the six tool pages) and the switch
// between the calendar and the tools view. The tab column is built when the
// area is first shown and a page when it is first shown, not before the
// window's first frame. Pages of tools this build does
// not carry are placeholders; a page whose builder fails shows its error
// instead of stopping the window.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/core/widgets/widget_style_sheet.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/startup_log.h"
#include "Calendar/core/window_config.h"

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace brindle {

namespace {

struct ToolTab {
    const char* text;
    int page;
};
// Buttons top to bottom; each carries its page's stack index.
constexpr ToolTab kToolTabs[] = {{"文件搜索", 1}, {"文件提取", 0}, {"股票行情", 2},
                                 {"股票回测", 3}, {"内存释放", 4}, {"计算器", 5}};

struct ToolPageSlot {
    const char* title;
};
// The stack's pages in index order.
constexpr ToolPageSlot kToolPageSlots[] = {{"文件提取"}, {"文件搜索"}, {"股票行情"},
                                           {"股票回测"}, {"内存释放"}, {"计算器"}};
constexpr int kToolPageCount = int(std::size(kToolPageSlots));

} // namespace

QWidget* BrindleCalendarApp::_placeholder_page(const QString& text)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    return page;
}

QWidget* BrindleCalendarApp::_build_tool_page(const QString& title, const std::function<QWidget*()>& builder)
{
    try {
        if (QWidget* page = builder ? builder() : nullptr)
            return page;
        return _placeholder_page(QStringLiteral("「%1」功能暂未开放。").arg(title));
    } catch (const std::exception& e) {
        _log_exc(QStringLiteral("tool_page:%1").arg(title));
        return _placeholder_page(QStringLiteral("「%1」页面加载失败：%2").arg(title, QString::fromUtf8(e.what())));
    } catch (...) {
        _log_exc(QStringLiteral("tool_page:%1").arg(title));
        return _placeholder_page(QStringLiteral("「%1」页面加载失败：未知错误").arg(title));
    }
}

bool BrindleCalendarApp::_tool_page_built(int index) const
{
    return _tool_page(index) != nullptr;
}

QWidget* BrindleCalendarApp::_tool_page(int index) const
{
    QWidget* const pages[] = {file_manage_page_, file_search_page_, market_page_,
                              bt_page_,          mem_release_page_, calc_page_};
    return index >= 0 && index < kToolPageCount ? pages[index] : nullptr;
}

QWidget* BrindleCalendarApp::_ensure_tool_page(int index)
{
    if (!tools_stack_ || index < 0 || index >= kToolPageCount || index >= tools_stack_->count())
        return nullptr;
    QWidget** const pages[] = {&file_manage_page_, &file_search_page_, &market_page_,
                               &bt_page_,          &mem_release_page_, &calc_page_};
    QWidget*& page = *pages[index];
    if (page)
        return page;
    std::function<QWidget*()> builder;
    switch (index) {
    case 0:
        if (own_file_management_)
            builder = [this] { return _create_management_page(QStringLiteral("文件提取")); };
        break;
    case 1:
        if (own_file_search_)
            builder = [this] { return _create_file_search_page(); };
        break;
    case 2:
        if (own_market_)
            builder = [this] { return _create_market_page(); };
        break;
    case 3:
        builder = [this] { return _create_backtest_page(); };
        break;
    case 4:
        builder = [this] { return _create_memory_release_page(); };
        break;
    default:
        builder = [this] { return _create_calculator_page(); };
        break;
    }
    const QString title = QString::fromUtf8(kToolPageSlots[index].title);
    QElapsedTimer built;
    built.start();
    page = _build_tool_page(title, builder);
    _startup_mark(QStringLiteral("工具页·%1 首次显示时构建 %2 ms").arg(title).arg(built.elapsed()));
    // The page takes its stand-in's index; the stack's current index stays.
    QWidget* stand_in = tools_stack_->widget(index);
    const bool was_current = tools_stack_->currentIndex() == index;
    tools_stack_->insertWidget(index, page);
    tools_stack_->removeWidget(stand_in);
    stand_in->deleteLater();
    if (was_current)
        tools_stack_->setCurrentIndex(index);
    // The new page's widgets take the tools styles already applied to the rest.
    try {
        features_.styles->apply_tools_styles();
    } catch (...) {
        _log_exc(QStringLiteral("_apply_tools_styles"));
    }
    return page;
}

void BrindleCalendarApp::_build_tools_area()
{
    // The bar stays empty until it is first shown (_ensure_tools_bar): hidden
    // in the splitter, filled it would still be measured and polished for
    // the first frame. The tab width is measured in the font the tabs have
    // now, before the styles.
    tools_tab_font_ = tools_bar_->font();
    tools_left_width_ = 0;
    tools_left_collapsed_ = false;
    // Parking state and its timers exist before any switch can need them.
    tool_park_ms_ = 60000;
    tool_park_timers_.clear();
    tools_cur_page_ = 0;
    _ensure_park_timer(QStringLiteral("fs"));
    _ensure_park_timer(QStringLiteral("market"));
    // Each page is built when it is first shown (_ensure_tool_page); the
    // marks keep their place and order.
    for (const ToolPageSlot& slot : kToolPageSlots)
        _startup_mark(QStringLiteral("工具页·%1").arg(QString::fromUtf8(slot.title)));
    _mem_release_start_stored_service();
    _startup_mark(QStringLiteral("工具页·就绪"));

    tools_bar_->hide();
    _apply_tool_customization();
}

void BrindleCalendarApp::_ensure_tools_bar()
{
    if (tools_stack_)
        return;
    // Built top-down like the other panes: each widget is placed in its
    // parent as soon as it exists.
    auto* tools_layout = new QHBoxLayout(tools_bar_);
    tools_layout->setContentsMargins(0, 0, 0, 0);
    tools_layout->setSpacing(0);

    tools_left_bar_ = new QWidget(tools_bar_);
    set_widget_style_sheet(tools_left_bar_, QStringLiteral("background-color: transparent"));
    tools_layout->addWidget(tools_left_bar_);
    auto* tab_outer = new QVBoxLayout(tools_left_bar_);
    tab_outer->setContentsMargins(6, 6, 6, 6);
    tab_outer->setSpacing(8);
    tools_left_toggle_btn_ = new QPushButton(QStringLiteral("◀"), tools_left_bar_);
    tools_left_toggle_btn_->setFixedSize(15, 30);
    tools_left_toggle_btn_->setCursor(Qt::PointingHandCursor);
    tools_left_toggle_btn_->setToolTip(QStringLiteral("折叠功能栏"));
    connect(tools_left_toggle_btn_, &QPushButton::clicked, this, [this] { _toggle_tools_left_bar(); });
    tab_outer->addWidget(tools_left_toggle_btn_, 0, Qt::AlignRight);

    tools_tab_container_ = new QWidget(tools_left_bar_);
    set_widget_style_sheet(tools_tab_container_, QStringLiteral("background-color: transparent"));
    tab_outer->addWidget(tools_tab_container_, 1);
    auto* tab_layout = new QVBoxLayout(tools_tab_container_);
    tab_layout->setContentsMargins(0, 0, 0, 0);
    tab_layout->setSpacing(8);
    tools_tab_btns_.clear();
    tools_tab_group_ = new QButtonGroup(this);
    tools_tab_group_->setExclusive(true);
    for (const ToolTab& tab : kToolTabs) {
        auto* b = new QPushButton(QString::fromUtf8(tab.text), tools_tab_container_);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        const int page = tab.page;
        connect(b, &QPushButton::clicked, this, [this, page](bool) { _on_tools_tab_selected(page); });
        tab_layout->addWidget(b);
        tools_tab_group_->addButton(b, tab.page);
        tools_tab_btns_.append(b);
        if (tab.page == 0)
            b->setChecked(true);
    }
    tab_layout->addStretch();
    _tools_left_bar_width();

    tools_scroll_ = new QScrollArea(tools_bar_);
    tools_layout->addWidget(tools_scroll_, 1);
    tools_stack_ = new QStackedWidget;
    tools_scroll_->setWidgetResizable(true);
    tools_scroll_->setWidget(tools_stack_);
    // An empty stand-in per page slot, in page order, until the page is
    // first shown.
    for (int i = 0; i < kToolPageCount; ++i)
        tools_stack_->addWidget(new QWidget(tools_stack_));

    tools_scroll_->setFrameShape(QFrame::NoFrame);
    tools_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tools_scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tools_scroll_->setMinimumHeight(0);
    QSizePolicy policy = tools_stack_->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    tools_stack_->setSizePolicy(policy);

    // The tabs take their sheets before anything polishes them.
    try {
        features_.styles->apply_tools_styles();
    } catch (...) {
        _log_exc(QStringLiteral("_apply_tools_styles"));
    }
    _apply_tool_customization();
}

int BrindleCalendarApp::_tools_left_bar_width()
{
    if (tools_left_width_ > 0)
        return tools_left_width_;
    const QFontMetrics fm(tools_tab_font_);
    int widest = 0;
    for (const ToolTab& tab : kToolTabs)
        widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(tab.text)));
    tools_left_width_ = std::max(widest + 16, 96);
    if (tools_left_bar_ && !tools_left_collapsed_)
        tools_left_bar_->setFixedWidth(tools_left_width_);
    return tools_left_width_;
}

void BrindleCalendarApp::_toggle_tools_left_bar()
{
    if (!tools_left_bar_)
        return;
    tools_left_collapsed_ = !tools_left_collapsed_;
    if (tools_tab_container_)
        tools_tab_container_->setVisible(!tools_left_collapsed_);
    if (tools_left_toggle_btn_) {
        tools_left_toggle_btn_->setText(tools_left_collapsed_ ? QStringLiteral("▶") : QStringLiteral("◀"));
        tools_left_toggle_btn_->setToolTip(tools_left_collapsed_ ? QStringLiteral("展开功能栏")
                                                                : QStringLiteral("折叠功能栏"));
    }
    tools_left_bar_->setFixedWidth(tools_left_collapsed_ ? 42 : _tools_left_bar_width());
}

void BrindleCalendarApp::toggle_tools_view()
{
    // Filled while still out of the tools view, as it was at construction.
    if (!tools_mode_)
        _ensure_tools_bar();
    tools_mode_ = !tools_mode_;
    if (tools_mode_) {
        tools_toggle_btn_->setText(QStringLiteral("日历"));
        right_width_before_tools_ = right_widget_->isVisible() ? right_widget_->width() : 0;
        calendar_view_->hide();
        right_widget_->hide();
        // The bar is shown in this turn, the first page built in the next:
        // together they would hold the window past a frame.
        if (!_tool_page_built(0))
            _defer(
                0,
                [this] {
                    // A tab chosen meanwhile built its own page; this one
                    // then waits for its own tab.
                    if (!tools_mode_ || tools_cur_page_ != 0 || _tool_page_built(0))
                        return;
                    _ensure_tool_page(0);
                    features_.file_management->fm_schedule_columns();
                },
                QStringLiteral("tools_first_page"));
        tools_bar_->show();
        // Every entry starts on the first page, whatever was shown last.
        tools_stack_->setCurrentIndex(0);
        tools_cur_page_ = 0;
        if (QAbstractButton* b = tools_tab_group_->button(0))
            b->setChecked(true);
        _apply_tool_customization();
        features_.file_management->fm_schedule_columns();
    } else {
        tools_toggle_btn_->setText(QStringLiteral("工具"));
        tools_bar_->hide();
        calendar_view_->show();
        right_widget_->show();
        // Back to the width the panel had; the stored width when it had none.
        const Json stored = window_config_->get_right_panel_width();
        const int right_width = right_width_before_tools_ > 0 ? right_width_before_tools_
                                : stored.is_number()          ? int(stored.get<double>())
                                                              : 400;
        // Sized from the splitter's own room, so the panel comes back exactly.
        const int room = splitter_->width() - splitter_->handleWidth();
        splitter_->setSizes({std::max(0, room - right_width), right_width});
    }
    _tool_park_update();
    _update_schedule_bar_visibility();
}

void BrindleCalendarApp::_toggle_schedule_mode()
{
    schedule_mode_ = !schedule_mode_;
    if (schedule_mode_btn_)
        schedule_mode_btn_->setText(schedule_mode_ ? QStringLiteral("课表模式") : QStringLiteral("工作模式"));
    _update_schedule_bar_visibility();
    _apply_schedule_mode_display();
}

void BrindleCalendarApp::_apply_schedule_mode_display()
{
    // The timetable presentation follows _schedule_view_active().
    try {
        features_.grid->refresh_calendar();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BrindleCalendarApp._apply_schedule_mode_display"));
    }
}

void BrindleCalendarApp::_open_schedule_settings()
{
    defer_queue()._defer_entry(schedule_settings_busy_, QStringLiteral("schedule_settings"),
                               [this] { _open_schedule_settings_now(); });
}

void BrindleCalendarApp::_open_schedule_settings_now()
{
    if (!features_.timetable->present()) {
        ZhMessageBox::information(this, QStringLiteral("提示"),
                                  QStringLiteral("课表模块未加载（schedule_mode 缺失或导入失败）。"));
        return;
    }
    if (!features_.timetable->open_settings())
        _report_unavailable(QStringLiteral("课表设置"));
}

bool BrindleCalendarApp::_schedule_view_active() const
{
    return schedule_mode_ && schedule_running_;
}

void BrindleCalendarApp::_update_schedule_bar_visibility()
{
    if (schedule_mode_btn_)
        schedule_mode_btn_->setVisible(!tools_mode_);
    if (schedule_settings_btn_)
        schedule_settings_btn_->setVisible(!tools_mode_ && schedule_mode_);
}

} // namespace brindle
