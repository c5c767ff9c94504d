// The rank side panel's collapse, expand and drag-collapse, and the help tab.
#include "Calendar/backtest/bt_page.h"

#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>

#include "Calendar/core/crash_log.h"

namespace brindle {

void BacktestPage::_bt_collapse_side()
{
    try {
        ui_.bt_side->hide();
        ui_.bt_side_expand->show();
        ui_.bt_results->setFocus();
    } catch (...) {
        _log_exc(QStringLiteral("_bt_collapse_side"));
    }
}

void BacktestPage::_bt_expand_side()
{
    try {
        ui_.bt_side->show();
        ui_.bt_side_expand->hide();
        results_->fit_rank_width();
        if (ui_.bt_body)
            ui_.bt_body->setSizes({600, bt_side_min_w_.value_or(300), 20});
    } catch (...) {
        _log_exc(QStringLiteral("_bt_expand_side"));
    }
}

void BacktestPage::_bt_on_splitter_moved()
{
    try {
        if (!ui_.bt_side || !ui_.bt_side->isVisible())
            return;
        const int mw = bt_side_min_w_.value_or(160);
        if (ui_.bt_side->width() <= mw + 4) {
            ui_.bt_side->hide();
            if (ui_.bt_side_expand)
                ui_.bt_side_expand->show();
            ui_.bt_results->setFocus();
        }
    } catch (...) {
        _log_exc(QStringLiteral("_bt_on_splitter_moved"));
    }
}

void BacktestPage::_bt_fill_help_text()
{
    try {
        ui_.bt_help_text->setHtml(bt_help_html());
    } catch (...) {
        _log_exc(QStringLiteral("_bt_fill_help_text"));
    }
}

QString BacktestPage::bt_help_html()
{
    return QStringLiteral(
        "<html><head><style>"
        "body{font-family:'Microsoft YaHei',SimSun,sans-serif;font-size:13px;color:#333;line-height:1.7;}"
        "h2{font-size:15px;color:#1565c0;margin:14px 0 6px 0;text-align:center;"
        "border-bottom:2px solid #1565c0;padding-bottom:6px;}"
        "h3{font-size:13.5px;color:#333;margin:10px 0 4px 0;}"
        "ul{margin:4px 0 8px 18px;padding:0;}"
        "li{margin:3px 0;}"
        ".warn{color:#c62828;font-weight:bold;}"
        ".disc{background:#fff8e1;border:1px solid #ffe082;border-radius:4px;padding:8px 12px;margin:8px 0;"
        "color:#5d4037;}"
        "</style></head><body>"
        "<h2>股票回测 · 使用说明</h2>"
        "<h3>一、数据周期</h3><ul>"
        "<li><b>网格交易</b>只使用<b>分钟级（1 分钟）数据</b>，逐根 K 线模拟买卖，"
        "<span class=\"warn\">数据量、计算量都比较大</span>。</li>"
        "<li>分钟数据从 <b>2025-01-02</b> 开始提供，网格回测不能早于该日；参数页的起始日期默认即为 2025-01-02，"
        "只能选择该日或之后的日期。</li>"
        "<li>所有回测均使用<b>前复权</b>价格，与常见行情软件保持一致。</li></ul>"
        "<h3>二、交易比例步长</h3><ul>"
        "<li><b>交易比例</b> = 每次交易股数占初始仓位的百分比；<b>交易比例范围 × 步长</b>生成多策略扫描。</li>"
        "<li>交易量按整手（100 股）四舍五入：如初始仓位 1300 股、交易比例 20% → 260 股四舍五入为固定 300 股；"
        "剩余不足 300 股时全部卖出。</li>"
        "<li>交易比例步长默认 5%，最大 100%。</li></ul>"
        "<h3>三、卖完后操作（网格交易特有）</h3><ul>"
        "<li><b>等待下跌触发买正常交易</b>：标的清仓后，沿用网格逻辑等待价格下跌再买入。</li>"
        "<li><b>等待初始建仓价重新建仓</b>：清仓后价格跌回初始建仓价时一次性重新建仓，总仓位（含持仓）按标的数等分；"
        "现金不足时，在价格不高于初始建仓价期间等待空余现金，继续建仓直至达到目标仓位。</li>"
        "<li><b>自定义下跌幅度重新建仓</b>：自清仓价下跌设定的百分比后，按同样方式一次性重新建仓。</li></ul>"
        "<h3>四、简要使用步骤</h3><ul>"
        "<li>1. 选择<b>回测类型</b>（网格交易）。</li>"
        "<li>2. 设置初始资金（单位：万元）、起止日期、交易费率、股票或基金代码以及数据来源。</li>"
        "<li>3. 设置该类型的参数后点击「开始回测」；回测进行中点击「停止回测」可立即结束并释放内存。</li>"
        "<li>4. 回测完成后，在「K线买卖点」「资金曲线」「策略对比」「交易明细」「年最大回撤」各页查看结果；"
        "网格模式下可在右侧策略排名中选择策略（含夏普比率与交易次数）。</li>"
        "<li>5. 按钮下方的「回测用时统计」列出取数用时、计算用时、总用时与策略数。</li></ul>"
        "<div class=\"disc\"><b>免责声明：</b>历史回测结果<b>不代表未来收益</b>，本工具仅用于学习与研究参考。"
        "依据回测结果进行交易所产生的一切风险与损失由使用者自行承担，本工具不承担任何责任。</div>"
        "</body></html>");
}

} // namespace brindle
