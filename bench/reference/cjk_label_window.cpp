// Fair reference for the start-up benchmark: a bare main window that shows
// one line of Chinese text in the program's interface font, so that it pays
// the same CJK font look-up and glyph loading the program pays.
// Prints the process age at the first event-loop turn after show; with
// "--stay" it then keeps running (idle) until it is terminated.
#include "platform/process_age.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("Microsoft YaHei"), 10));
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("二〇二六年十二月 农历冬月 今日任务")));
    window.resize(1200, 700);
    window.show();
    QTimer::singleShot(0, &app, [stay] {
        const auto age = brindle::process_age_seconds();
        std::printf("first_frame %.3f\n", age ? *age : -1.0);
        std::fflush(stdout);
        if (!stay)
            QCoreApplication::quit();
    });
    return app.exec();
}
