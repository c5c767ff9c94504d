// Test-only: opens one of the cloud module's reading dialogs ("msg",
// "tutorial" or "update") modally over a stand-in main window, against the
// fake cloud service seeded with a board, tutorials and a published version,
// in a temporary data folder with a logged-in account. For looking at the
// dialogs on a real display (Xvfb) and driving them with xdotool.
#include "brindle_cloud/account_ops.h"
#include "brindle_cloud/auto_update_watcher.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/fake_cloud_service.h"
#include "brindle_cloud/key_seal.h"
#include "brindle_cloud/ui/check_update_dialog.h"
#include "brindle_cloud/ui/message_board_dialog.h"
#include "brindle_cloud/ui/tutorial_dialog.h"
#include "support/temp_data_dir.h"
#include "support_net/trusted_test_pki.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

using brindle::Json;

void seed(brindle::test::FakeCloudService& service)
{
    service.set_messages(Json::array({
        Json{{"account", "demo_user"},
             {"username", "演示用户"},
             {"type", "建议"},
             {"content", "希望月历能显示农历节气的详细说明。"},
             {"created_at", "2026-12-01 09:12"}},
        Json{{"account", "lin"},
             {"username", "小林"},
             {"type", "BUG反馈"},
             {"content", "切换皮肤后今日面板字体偏小。"},
             {"created_at", "2026-12-03 20:41"},
             {"reply_content", "已在 1.0.3 修复，感谢反馈！"},
             {"reply_by", "Korvane"},
             {"reply_time", "2026-12-04 10:05"}},
        Json{{"account", "zhao"},
             {"username", ""},
             {"type", "好评"},
             {"content", "提醒很准时，好用！"},
             {"created_at", "2026-12-10 08:30"},
             {"reply_content", "谢谢支持～"}},
        Json{{"account", "wu"},
             {"username", "吴"},
             {"type", "留言"},
             {"content", "能否支持导出日程到表格？"},
             {"created_at", "2026-12-15 14:02"}},
    }));
    service.set_tutorials(Json::array({
        Json{{"title", "课表模式入门"},
             {"content", "1. 打开「课表设置」导入课程表。\n2. 开启课表模式后，月历会显示每天的课程。"}},
        Json{{"title", "Backtest quick guide"}, {"content", "Choose codes, set the grid step and press Run."}},
    }));
    service.set_version_info(Json{{"version", "1.0.3"},
                                  {"installer_url", "https://example.invalid/installer-v1.0.3.exe"},
                                  {"url", "https://example.invalid/download"},
                                  {"size", 1234567},
                                  {"sha256", std::string(64, 'a')},
                                  {"note", "1. 修复切换皮肤后字体偏小的问题。\n2. 留言板支持按回复状态筛选。"}});
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("msg");
    brindle::testnet::trusted_test_pki();
    brindle::test::TempDataDir data;
    QTemporaryDir home;
    brindle::cloud::set_seal_master_key_path_override(home.filePath(QStringLiteral("seal.key")));
    brindle::cloud::load_cloud_module();
    brindle::test::FakeCloudService service;
    seed(service);
    brindle::cloud::register_member(QStringLiteral("demo_user"), QStringLiteral("password123"));

    QMainWindow standin;
    standin.setWindowTitle(QStringLiteral("Korvane日历（替身主窗口）"));
    standin.setCentralWidget(new QLabel(QStringLiteral("替身主窗口"), &standin));
    standin.resize(1000, 700);
    standin.move(0, 0);
    auto* watcher = new brindle::cloud::AutoUpdateWatcher(&standin);
    QObject::connect(watcher, &brindle::cloud::AutoUpdateWatcher::state_changed, [](const QString& text) {
        std::printf("watcher: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    watcher->start();
    standin.show();

    QTimer::singleShot(300, &standin, [&] {
        if (kind == QLatin1String("tutorial"))
            brindle::cloud::open_tutorials(&standin);
        else if (kind == QLatin1String("update"))
            brindle::cloud::open_check_update(&standin, QStringLiteral("1.0.2"));
        else
            brindle::cloud::open_messages(&standin);
        app.quit();
    });
    return app.exec();
}
