// Shows the backtest chart canvas with fixture data of every chart kind,
// hovered so that the overlays and the crosshair panel show. With a file
// name as the argument it saves a screenshot of its window and quits.
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "Calendar/backtest/bt_canvas_gallery.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    brindle::gallery::Gallery g = brindle::gallery::build_gallery();
    g.window->show();
    QTimer::singleShot(300, [&] { brindle::gallery::hover_everything(g); });
    if (argc > 1) {
        const QString shot = QString::fromLocal8Bit(argv[1]);
        QTimer::singleShot(900, [&, shot] {
            g.window->grab().save(shot);
            app.quit();
        });
    }
    const int rc = QApplication::exec();
    delete g.window;
    return rc;
}
