// Reference for the start-up benchmark: the least a Qt main-window program
// does before its first frame, built with the same flags as the program.
// Prints the process age at the first event-loop turn after show, then exits;
// with "--stay" it keeps running (idle) until it is terminated.
#include "platform/process_age.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    QApplication app(argc, argv);
    QMainWindow window;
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
