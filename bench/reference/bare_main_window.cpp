// Reference for the start-up benchmark: the least a Qt main-window program
// does before its first frame, built with the same flags as the program.
// Prints the process age at the first event-loop turn after show, then exits.
#include "platform/process_age.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1200, 700);
    window.show();
    QTimer::singleShot(0, &app, [] {
        const auto age = brindle::process_age_seconds();
        std::printf("first_frame %.3f\n", age ? *age : -1.0);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
