// Every built-in skin leaves every page readable: the calendar and each tool
// page are shown in the real window, offscreen, and every visible text and
// icon is checked against the pixels behind it, see-through grounds laid over
// a black and a white desktop.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/bt_engine_port.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/skins.h"
#include "Calendar/marketdata/market_endpoints.h"
#include "contrast_probe.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace brindle {
namespace {

class ReadableSkins : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { MarketEndpoints::set_current(MarketEndpoints::all_at("https://127.0.0.1:9")); }
    void TearDown() override
    {
        _wait_all_live_threads();
        MarketEndpoints::reset_current();
    }
};

QString report(const QString& skin, const QString& page, const std::vector<test::ContrastFinding>& found)
{
    QString text;
    for (const test::ContrastFinding& f : found)
        text += QStringLiteral("%1 / %2 / %3: %4 (needs %5)\n")
                    .arg(skin, page, f.widget)
                    .arg(f.ratio, 0, 'f', 2)
                    .arg(f.needed, 0, 'f', 1);
    return text;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

TEST_P(ReadableSkins, EveryPageReadsAgainstWhatIsBehindIt)
{
    const QString skin = QString::fromUtf8(GetParam());
    test::TempDataDir data;
    Json config = builtin_skins().at(GetParam());
    config["current_skin"] = GetParam();
    test::write_bytes(data.file(QStringLiteral("config.json")), QByteArray::fromStdString(config.dump()));

    AppFeatures features = make_app_features();
    features.backtest = make_bt_engine_port();
    BrindleCalendarApp w(std::move(features));
    w.resize(1600, 1000);
    w.show();
    settle();

    QString failures;
    failures += report(skin, QStringLiteral("日历"), test::ContrastProbe(&w).findings_under(&w));

    w.toggle_tools_view();
    for (int page = 0; page < w.tools_stack()->count(); ++page) {
        w._on_tools_tab_selected(page);
        settle();
        QWidget* shown = w.tools_stack()->widget(page);
        // The result rows are read with a row in them, as a search shows it.
        for (QTableWidget* table : shown->findChildren<QTableWidget*>())
            if (table->rowCount() == 0 && table->columnCount() > 0) {
                table->setRowCount(1);
                for (int c = 0; c < table->columnCount(); ++c)
                    table->setItem(0, c, new QTableWidgetItem(QStringLiteral("示例%1").arg(c)));
            }
        settle();
        const test::ContrastProbe probe(&w);
        failures += report(skin, QStringLiteral("工具页%1").arg(page), probe.findings_under(shown));
        if (page == 0)
            failures += report(skin, QStringLiteral("工具栏"), probe.findings_under(w.widgets().tools_left_bar));
    }
    w.close();
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BuiltinSkins, ReadableSkins,
                         ::testing::Values("默认皮肤", "暗黑皮肤", "清新绿皮肤", "海洋蓝皮肤", "暖阳皮肤", "水晶皮肤"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::to_string(info.index);
                         });

} // namespace
} // namespace brindle
