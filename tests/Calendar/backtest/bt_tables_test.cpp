#include "Calendar/backtest/bt_rank_table.h"
#include "Calendar/backtest/bt_trade_col_apply.h"
#include "Calendar/backtest/bt_trade_col_layout.h"
#include "Calendar/backtest/bt_trades_fill.h"

#include <QCoreApplication>
#include <QFont>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

QTableWidget* make_trade_table()
{
    auto* t = new QTableWidget(0, 12);
    t->setHorizontalHeaderLabels(
        {"序号", "时间", "代码", "方向", "价格", "数量", "持仓量", "金额", "费用", "现金", "总资产", "仓位%"});
    return t;
}

QString cell(QTableWidget* t, int r, int c)
{
    return t->item(r, c) ? t->item(r, c)->text() : QStringLiteral("<none>");
}

TEST(BtTradesFill, GridTradesWithRunningHoldings)
{
    std::unique_ptr<QTableWidget> t(make_trade_table());
    const Json trades = Json::parse(R"([
        [0, "20250102", "600519", "B", 10.0, 100, 1000.0, 5, 202501020935, 9000.0, 10000.0, 1000.0],
        [1, "20250102", "000001", "B", 5, 300.0, 1500.0, 5.0, "2025-01-02 10:00:00", 7500.0, 10000.0, 2500.0],
        [2, "20250103", "600519", "B", 10.5, 100.0, 1050.0, 5.0, "20250103", 6450.0, 0, 3550.0],
        [3, "20250106", "600519", "S", 11.0, 100, 1100.0, 5.0, 202501061400, null, "", 0.0],
        [4, "20250107"]
    ])");
    const std::vector<int> widths = _bt_fill_trades(t.get(), trades);
    ASSERT_EQ(t->rowCount(), 4);
    EXPECT_EQ(cell(t.get(), 0, 0), "1");
    EXPECT_EQ(cell(t.get(), 0, 1), "20250102 09:35");
    EXPECT_EQ(cell(t.get(), 1, 1), "20250102 10:00");
    EXPECT_EQ(cell(t.get(), 2, 1), "20250103 00:00");
    EXPECT_EQ(cell(t.get(), 0, 3), "买入");
    EXPECT_EQ(cell(t.get(), 3, 3), "卖出");
    EXPECT_EQ(cell(t.get(), 0, 4), "10.0");
    EXPECT_EQ(cell(t.get(), 1, 4), "5");
    EXPECT_EQ(cell(t.get(), 2, 7), "1050.0");
    const QStringList holdings{cell(t.get(), 0, 6), cell(t.get(), 1, 6), cell(t.get(), 2, 6), cell(t.get(), 3, 6)};
    EXPECT_EQ(holdings, (QStringList{"100", "300", "200", "100"}));
    EXPECT_EQ(cell(t.get(), 0, 9), "9000.00");
    EXPECT_EQ(cell(t.get(), 0, 11), "10.00%");
    EXPECT_EQ(cell(t.get(), 2, 11), "0.00%"); // total assets 0
    EXPECT_EQ(cell(t.get(), 3, 9), QString(QChar(0x2014)));
    EXPECT_EQ(cell(t.get(), 3, 11), QString(QChar(0x2014)));
    EXPECT_EQ(t->item(0, 8)->foreground().color(), QColor("#e53935"));
    EXPECT_EQ(t->item(3, 0)->foreground().color(), QColor("#2e7d32"));
    EXPECT_EQ(t->item(3, 0)->textAlignment(), int(Qt::AlignCenter));
    // The widths are the widest header or cell text of each column, exactly.
    ASSERT_EQ(widths.size(), 12u);
    for (int c = 0; c < 12; ++c) {
        int widest = t->fontMetrics().horizontalAdvance(t->horizontalHeaderItem(c)->text());
        for (int r = 0; r < t->rowCount(); ++r)
            widest = std::max(widest, t->fontMetrics().horizontalAdvance(cell(t.get(), r, c)));
        EXPECT_EQ(widths[static_cast<std::size_t>(c)], widest) << c;
    }

    // Indicator trades refill in place: 8 fields, no cash, time from the date.
    _bt_fill_trades(t.get(), Json::parse(R"([[0, "2025-01-02", "600519", "b", 10.0, 100, 1000.0, 5.0]])"));
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(cell(t.get(), 0, 1), "20250102 00:00");
    EXPECT_EQ(cell(t.get(), 0, 3), "卖出"); // only "B" buys
    EXPECT_EQ(cell(t.get(), 0, 6), "-100");
    EXPECT_EQ(cell(t.get(), 0, 10), QString(QChar(0x2014)));
    _bt_fill_trades(t.get(), Json::array());
    EXPECT_EQ(t->rowCount(), 0);
}

TEST(BtTradeColApply, FillsTheViewportAndFlagsItsOwnResizes)
{
    std::unique_ptr<QTableWidget> t(make_trade_table());
    t->horizontalHeader()->setStretchLastSection(false);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->resize(1400 + 2 * t->frameWidth(), 300);
    t->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(t->viewport()->width(), 1400);
    bool resizing = false;
    int during = 0;
    QObject::connect(t->horizontalHeader(), &QHeaderView::sectionResized, [&] { during += resizing ? 1 : 0; });
    bt_apply_trade_col_widths(t.get(), bt_default_trade_ratios(), {}, bt_trade_min_widths(), resizing);
    EXPECT_FALSE(resizing);
    EXPECT_GT(during, 0);
    std::vector<int> got;
    for (int c = 0; c < 12; ++c)
        got.push_back(t->columnWidth(c));
    EXPECT_EQ(got, (std::vector<int>{69, 128, 108, 89, 118, 113, 128, 155, 108, 128, 128, 128}));
    const std::vector<double> ratios = bt_trade_col_ratios_now(t.get());
    EXPECT_DOUBLE_EQ(ratios[0], 69.0 / 1400.0);
}

Json rank_fixture()
{
    return Json::parse(R"([
        {"params": {"grid_w": 2.0, "ratio": 50, "label": "网格2.00%/比例50%"},
         "total_return": 12.3, "annual_return": 5, "sharpe_ratio": 0.5, "trade_count": 12.7},
        {"params": {"grid_w": 2.000000002, "ratio": 0.25, "user": true},
         "total_return": -3.456, "annual_return": null, "sharpe_ratio": 0, "trade_count": null},
        {"params": {"grid_w": "x", "ratio": 1.5}, "total_return": 0, "annual_return": -1.0}
    ])");
}

TEST(BtRankTable, TextsColoursAndTheUsersVariant)
{
    QTableWidget t(0, 6);
    QSignalSpy current(&t, &QTableWidget::currentCellChanged);
    t.setRowCount(2);
    t.setCurrentCell(1, 0);
    current.clear();
    const int selected = bt_fill_rank_table(&t, rank_fixture());
    EXPECT_EQ(current.count(), 0);
    EXPECT_FALSE(t.signalsBlocked());
    EXPECT_EQ(selected, 1);
    ASSERT_EQ(t.rowCount(), 3);
    const auto row = [&](int r) {
        QStringList out;
        for (int c = 0; c < 6; ++c)
            out << t.item(r, c)->text();
        return out;
    };
    EXPECT_EQ(row(0), (QStringList{"2", "50", "+12.30", "+5.00", "0.500", "12"}));
    EXPECT_EQ(row(1), (QStringList{"★ 2.00", "0.25", "-3.46", "+0.00", "0.000", "0"}));
    EXPECT_EQ(row(2), (QStringList{"0", "1.50", "+0.00", "-1.00", "0.000", "0"}));
    EXPECT_EQ(t.item(0, 2)->foreground().color(), QColor("#e53935"));
    EXPECT_EQ(t.item(1, 2)->foreground().color(), QColor("#2e7d32"));
    EXPECT_EQ(t.item(0, 0)->foreground().style(), Qt::NoBrush); // columns 0, 1, 5 never coloured
    EXPECT_EQ(t.item(0, 5)->foreground().style(), Qt::NoBrush);
    EXPECT_EQ(t.item(1, 4)->foreground().style(), Qt::NoBrush); // zero keeps the default colour
    EXPECT_EQ(t.item(0, 0)->toolTip(), "网格2.00%/比例50%");
    EXPECT_EQ(t.item(2, 0)->toolTip(), "策略2");
    EXPECT_TRUE(t.item(1, 3)->font().bold());
    EXPECT_FALSE(t.item(0, 3)->font().bold());

    EXPECT_EQ(bt_fill_rank_table(&t, Json::array()), -1);
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_THROW(bt_fill_rank_table(&t, Json::parse(R"([{"total_return": "abc"}])")), std::invalid_argument);
    EXPECT_FALSE(t.signalsBlocked());
}

TEST(BtRankTable, SidePanelWidth)
{
    QSplitter body;
    auto* a = new QWidget;
    auto* side = new QWidget;
    auto* strip = new QWidget;
    body.addWidget(a);
    body.addWidget(side);
    body.addWidget(strip);
    body.resize(566, 100);
    body.setSizes({150, 400, 16});
    const QList<int> before = body.sizes();
    _bt_apply_side_width(&body, 300);
    const QList<int> after = body.sizes();
    EXPECT_EQ(after[1], 300);
    EXPECT_EQ(after[0], before[0] + before[1] - 300);

    QTableWidget rank(1, 6);
    const std::optional<int> w = bt_fit_rank_width(&rank, side);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(rank.columnWidth(5), 76);
    EXPECT_GE(*w, 160);
    EXPECT_LE(*w, 480);
    EXPECT_EQ(side->minimumWidth(), *w);
    EXPECT_FALSE(bt_fit_rank_width(nullptr, side).has_value());
}

} // namespace
