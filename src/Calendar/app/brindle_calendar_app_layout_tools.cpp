// The hidden tools area (tab column and the six tool pages) and the switch
// between the calendar and the tools view. The tab column is built when the
// area is first shown and a page when it is first shown, not before the
// window's first frame; a page is made over several turns, its stand-in
// shown meanwhile. Pages of tools this build does not carry are
// placeholders; a page whose builder fails shows its error instead of
// stopping the window.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/core/widgets/stack_pages_aside.h"
#include "Calendar/core/widgets/tool_page_slot.h"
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

namespace brindle {

namespace {

// Buttons top to bottom, by the slot of the page each shows.
constexpr int kToolTabs[] = {kFileSearchSlot, kFileManageSlot,    kMarketSlot,
                             kBacktestSlot,   kMemoryReleaseSlot, kCalculatorSlot};

QString tool_page_name(int slot)
{
    return QString::fromUtf8(tool_page_title(slot));
}

// The window's field that holds the page of `slot` once it is built.
template <class Ui> auto tool_page_field(Ui& ui, int slot) -> decltype(&ui.calc_page)
{
    switch (slot) {
    case kFileManageSlot:
        return &ui.file_manage_page;
    case kFileSearchSlot:
        return &ui.file_search_page;
    case kMarketSlot:
        return &ui.market_page;
    case kBacktestSlot:
        return &ui.bt_page;
    case kMemoryReleaseSlot:
        return &ui.mem_release_page;
    case kCalculatorSlot:
        return &ui.calc_page;
    default:
        return nullptr;
    }
}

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
    QWidget* const* field = tool_page_field(ui_, index);
    return field ? *field : nullptr;
}

QList<int> BrindleCalendarApp::hidden_tool_pages() const
{
    QList<int> hidden;
    for (int index = 0; ui_.tools_stack && index < kToolPageCount; ++index)
        if (QWidget* page = _tool_page(index); page && ui_.tools_stack->widget(index) == page && !page->isVisible())
            hidden.append(index);
    return hidden;
}

bool BrindleCalendarApp::set_tool_page_aside_step(int index)
{
    QWidget* page = _tool_page(index);
    return tool_pages_aside_ && page && ui_.tools_stack->widget(index) == page
        && tool_pages_aside_->set_aside_step(index);
}

bool BrindleCalendarApp::put_tool_page_back_step(int index)
{
    return tool_pages_aside_ && tool_pages_aside_->put_back_step(index);
}

void BrindleCalendarApp::put_tool_page_back(int index)
{
    if (tool_pages_aside_)
        tool_pages_aside_->put_back(index);
}

ToolPageParts BrindleCalendarApp::_make_tool_page(int index)
{
    // A builder in parts hands its page to the guarded build and keeps the
    // rest here.
    ToolPageParts parts;
    const auto in_parts = [&parts](std::function<ToolPageParts()> make) {
        return [&parts, make = std::move(make)]() -> QWidget* {
            parts = make();
            return parts.page.release();
        };
    };
    std::function<QWidget*()> builder;
    switch (index) {
    case kFileManageSlot:
        if (own_file_management_)
            builder = in_parts([this] { return _create_management_page_parts(tool_page_name(kFileManageSlot)); });
        break;
    case kFileSearchSlot:
        if (own_file_search_)
            builder = [this] { return _create_file_search_page(); };
        break;
    case kMarketSlot:
        if (own_market_)
            builder = [this] { return _create_market_page(); };
        break;
    case kBacktestSlot:
        builder = in_parts([this] { return _create_backtest_page_parts(); });
        break;
    case kMemoryReleaseSlot:
        builder = [this] { return _create_memory_release_page(); };
        break;
    default:
        builder = [this] { return _create_calculator_page(); };
        break;
    }
    ToolPageParts made;
    made.page.reset(_build_tool_page(tool_page_name(index), builder));
    made.rest = std::move(parts.rest);
    return made;
}

void BrindleCalendarApp::_tool_page_step(int index)
{
    ToolPageBuild& build = tool_page_builds_[index];
    QElapsedTimer spent;
    spent.start();
    if (!build.made) {
        build.made = true;
        build.parts = _make_tool_page(index);
        // Polished in a turn of its own, under the sheets of the stack it
        // goes into, so that its showing is left with layout and paint.
        if (QWidget* page = build.parts.page.get()) {
            QWidget* stack = ui_.tools_stack;
            if (!page->parent())
                build.parts.rest.push_back([page, stack] { page->setParent(stack); });
            build.parts.rest.push_back([page] { page->ensurePolished(); });
        }
    } else if (!build.parts.rest.empty()) {
        const std::function<void()> step = std::move(build.parts.rest.front());
        build.parts.rest.pop_front();
        const QString title = tool_page_name(index);
        QString failure;
        try {
            step();
        } catch (const std::exception& e) {
            _log_exc(QStringLiteral("tool_page:%1").arg(title));
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            _log_exc(QStringLiteral("tool_page:%1").arg(title));
            failure = QStringLiteral("未知错误");
        }
        if (!failure.isEmpty()) {
            // A page left half made is not shown: its slot says why instead.
            build.parts.rest.clear();
            if (QWidget* half = build.parts.page.get(); half && half->parent())
                build.parts.page.release()->deleteLater();
            build.parts.page.reset(_placeholder_page(QStringLiteral("「%1」页面加载失败：%2").arg(title, failure)));
        }
    }
    build.spent_ns += spent.nsecsElapsed();
}

QWidget* BrindleCalendarApp::_place_tool_page(int index)
{
    QWidget** const field = tool_page_field(ui_, index);
    const auto it = tool_page_builds_.find(index);
    if (it == tool_page_builds_.end())
        return *field;
    QElapsedTimer spent;
    spent.start();
    QWidget* page = it->second.parts.page.release();
    const qint64 earlier_ns = it->second.spent_ns;
    tool_page_builds_.erase(it);
    *field = page;
    // The page takes its stand-in's index; the stack's current index stays.
    QWidget* stand_in = ui_.tools_stack->widget(index);
    const bool was_current = ui_.tools_stack->currentIndex() == index;
    ui_.tools_stack->insertWidget(index, page);
    ui_.tools_stack->removeWidget(stand_in);
    stand_in->deleteLater();
    if (was_current)
        ui_.tools_stack->setCurrentIndex(index);
    // The new page's widgets take the tools styles already applied to the rest.
    try {
        features_.styles->apply_tools_styles();
    } catch (...) {
        _log_exc(QStringLiteral("_apply_tools_styles"));
    }
    _startup_mark(QStringLiteral("工具页·%1 首次显示时构建 %2 ms")
                      .arg(tool_page_name(index))
                      .arg((earlier_ns + spent.nsecsElapsed()) / 1000000));
    return page;
}

namespace {

QString tool_page_key(int index)
{
    return QStringLiteral("tool_page:%1").arg(index);
}

// Between two steps the window answers input and paints: due at once, a
// step would run in the same stretch as the frame before it.
constexpr int kToolPageStepGapMs = 10;

} // namespace

void BrindleCalendarApp::_build_tool_page_in_turns(int index)
{
    if (!ui_.tools_stack || index < 0 || index >= kToolPageCount || index >= ui_.tools_stack->count()
        || _tool_page_built(index) || tool_page_builds_.count(index))
        return;
    tool_page_builds_[index];
    _defer(
        kToolPageStepGapMs, [this, index] { _next_tool_page_turn(index); }, tool_page_key(index));
}

void BrindleCalendarApp::_next_tool_page_turn(int index)
{
    const auto it = tool_page_builds_.find(index);
    if (it == tool_page_builds_.end())
        return; // made at once meanwhile
    const bool current = tools_mode_ && tools_cur_page_ == index;
    if (!it->second.made && !current) {
        // Another tab was chosen first; this page waits for its own tab.
        tool_page_builds_.erase(it);
        return;
    }
    if (!it->second.made || !it->second.parts.rest.empty()) {
        _tool_page_step(index);
        _defer(
            kToolPageStepGapMs, [this, index] { _next_tool_page_turn(index); }, tool_page_key(index));
        return;
    }
    _place_tool_page(index);
    if (tools_mode_ && tools_cur_page_ == index) {
        _tool_page_shown(index);
        _tool_park_update();
    }
}

void BrindleCalendarApp::_build_tools_area()
{
    // The bar stays empty until it is first shown (_ensure_tools_bar): hidden
    // in the splitter, filled it would still be measured and polished for
    // the first frame. The tab width is measured in the font the tabs have
    // now, before the styles.
    tools_tab_font_ = ui_.tools_bar->font();
    tools_left_width_ = 0;
    tools_left_collapsed_ = false;
    // Parking state and its timers exist before any switch can need them.
    tool_park_ms_ = 60000;
    ui_.tool_park_timers.clear();
    tools_cur_page_ = kFileManageSlot;
    _ensure_park_timer(QStringLiteral("fs"));
    _ensure_park_timer(QStringLiteral("market"));
    // Each page is built when it is first shown (_build_tool_page_in_turns); the
    // marks keep their place and order.
    for (int slot = 0; slot < kToolPageCount; ++slot)
        _startup_mark(QStringLiteral("工具页·%1").arg(tool_page_name(slot)));
    _mem_release_start_stored_service();
    _startup_mark(QStringLiteral("工具页·就绪"));

    ui_.tools_bar->hide();
    _apply_tool_customization();
}

void BrindleCalendarApp::_ensure_tools_bar()
{
    if (ui_.tools_stack)
        return;
    // Built top-down like the other panes: each widget is placed in its
    // parent as soon as it exists.
    auto* tools_layout = new QHBoxLayout(ui_.tools_bar);
    tools_layout->setContentsMargins(0, 0, 0, 0);
    tools_layout->setSpacing(0);

    ui_.tools_left_bar = new QWidget(ui_.tools_bar);
    set_widget_style_sheet(ui_.tools_left_bar, QStringLiteral("background-color: transparent"));
    tools_layout->addWidget(ui_.tools_left_bar);
    auto* tab_outer = new QVBoxLayout(ui_.tools_left_bar);
    tab_outer->setContentsMargins(6, 6, 6, 6);
    tab_outer->setSpacing(8);
    ui_.tools_left_toggle_btn = new QPushButton(QStringLiteral("◀"), ui_.tools_left_bar);
    ui_.tools_left_toggle_btn->setFixedSize(15, 30);
    ui_.tools_left_toggle_btn->setCursor(Qt::PointingHandCursor);
    ui_.tools_left_toggle_btn->setToolTip(QStringLiteral("折叠功能栏"));
    connect(ui_.tools_left_toggle_btn, &QPushButton::clicked, this, [this] { _toggle_tools_left_bar(); });
    tab_outer->addWidget(ui_.tools_left_toggle_btn, 0, Qt::AlignRight);

    ui_.tools_tab_container = new QWidget(ui_.tools_left_bar);
    set_widget_style_sheet(ui_.tools_tab_container, QStringLiteral("background-color: transparent"));
    tab_outer->addWidget(ui_.tools_tab_container, 1);
    auto* tab_layout = new QVBoxLayout(ui_.tools_tab_container);
    tab_layout->setContentsMargins(0, 0, 0, 0);
    tab_layout->setSpacing(8);
    ui_.tools_tab_btns.clear();
    ui_.tools_tab_group = new QButtonGroup(this);
    ui_.tools_tab_group->setExclusive(true);
    for (const int page : kToolTabs) {
        auto* b = new QPushButton(tool_page_name(page), ui_.tools_tab_container);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, page](bool) { _on_tools_tab_selected(page); });
        tab_layout->addWidget(b);
        ui_.tools_tab_group->addButton(b, page);
        ui_.tools_tab_btns.append(b);
        if (page == kFileManageSlot)
            b->setChecked(true);
    }
    tab_layout->addStretch();
    _tools_left_bar_width();

    ui_.tools_scroll = new QScrollArea(ui_.tools_bar);
    tools_layout->addWidget(ui_.tools_scroll, 1);
    ui_.tools_stack = new QStackedWidget;
    ui_.tools_scroll->setWidgetResizable(true);
    ui_.tools_scroll->setWidget(ui_.tools_stack);
    // An empty stand-in per page slot, in page order, until the page is
    // first shown.
    for (int i = 0; i < kToolPageCount; ++i)
        ui_.tools_stack->addWidget(new QWidget(ui_.tools_stack));
    tool_pages_aside_ = std::make_unique<StackPagesAside>(ui_.tools_stack, this);

    ui_.tools_scroll->setFrameShape(QFrame::NoFrame);
    ui_.tools_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui_.tools_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui_.tools_scroll->setMinimumHeight(0);
    QSizePolicy policy = ui_.tools_stack->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    ui_.tools_stack->setSizePolicy(policy);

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
    for (const int page : kToolTabs)
        widest = std::max(widest, fm.horizontalAdvance(tool_page_name(page)));
    tools_left_width_ = std::max(widest + 16, 96);
    if (ui_.tools_left_bar && !tools_left_collapsed_)
        ui_.tools_left_bar->setFixedWidth(tools_left_width_);
    return tools_left_width_;
}

void BrindleCalendarApp::_toggle_tools_left_bar()
{
    if (!ui_.tools_left_bar)
        return;
    tools_left_collapsed_ = !tools_left_collapsed_;
    if (ui_.tools_tab_container)
        ui_.tools_tab_container->setVisible(!tools_left_collapsed_);
    if (ui_.tools_left_toggle_btn) {
        ui_.tools_left_toggle_btn->setText(tools_left_collapsed_ ? QStringLiteral("▶") : QStringLiteral("◀"));
        ui_.tools_left_toggle_btn->setToolTip(tools_left_collapsed_ ? QStringLiteral("展开功能栏")
                                                                    : QStringLiteral("折叠功能栏"));
    }
    ui_.tools_left_bar->setFixedWidth(tools_left_collapsed_ ? 42 : _tools_left_bar_width());
}

void BrindleCalendarApp::toggle_tools_view()
{
    // Filled while still out of the tools view, as it was at construction.
    if (!tools_mode_)
        _ensure_tools_bar();
    tools_mode_ = !tools_mode_;
    if (tools_mode_) {
        ui_.tools_toggle_btn->setText(QStringLiteral("日历"));
        right_width_before_tools_ = ui_.right_widget->isVisible() ? ui_.right_widget->width() : 0;
        ui_.calendar_view->hide();
        ui_.right_widget->hide();
        // Every entry starts on the first page, whatever was shown last.
        put_tool_page_back(kFileManageSlot);
        ui_.tools_bar->show();
        ui_.tools_stack->setCurrentIndex(kFileManageSlot);
        tools_cur_page_ = kFileManageSlot;
        // The bar is shown in this turn, the first page made over the next.
        _build_tool_page_in_turns(kFileManageSlot);
        if (QAbstractButton* b = ui_.tools_tab_group->button(kFileManageSlot))
            b->setChecked(true);
        _apply_tool_customization();
        features_.file_management->fm_schedule_columns();
    } else {
        ui_.tools_toggle_btn->setText(QStringLiteral("工具"));
        ui_.tools_bar->hide();
        ui_.calendar_view->show();
        ui_.right_widget->show();
        // Back to the width the panel had; the stored width when it had none.
        const Json stored = window_config_->get_right_panel_width();
        const int right_width = right_width_before_tools_ > 0 ? right_width_before_tools_
            : stored.is_number()                              ? int(stored.get<double>())
                                                              : 400;
        // Sized from the splitter's own room, so the panel comes back exactly.
        const int room = ui_.splitter->width() - ui_.splitter->handleWidth();
        ui_.splitter->setSizes({std::max(0, room - right_width), right_width});
    }
    _tool_park_update();
    _update_schedule_bar_visibility();
}

void BrindleCalendarApp::_toggle_schedule_mode()
{
    schedule_mode_ = !schedule_mode_;
    if (ui_.schedule_mode_btn)
        ui_.schedule_mode_btn->setText(schedule_mode_ ? QStringLiteral("课表模式") : QStringLiteral("工作模式"));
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
    if (ui_.schedule_mode_btn)
        ui_.schedule_mode_btn->setVisible(!tools_mode_);
    if (ui_.schedule_settings_btn)
        ui_.schedule_settings_btn->setVisible(!tools_mode_ && schedule_mode_);
}

} // namespace brindle
