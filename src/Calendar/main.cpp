// The program: until the main window exists, start-up locates the data folder
// and opens an empty frame so that the build can be run end to end.
#include "Calendar/core/data_paths.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    brindle::DATA_DIR();
    QLabel label(QStringLiteral("日历"));
    label.resize(480, 320);
    label.show();
    return app.exec();
}
