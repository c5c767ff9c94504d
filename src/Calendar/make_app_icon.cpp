// Build step: renders the program's icon drawing to "icon.ico" beside the
// program and to the PNG sizes of the desktop's icon theme.
//   make_app_icon <drawing.svg> <icon.ico> <png folder>
#include "Calendar/winshell/ico_file.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>
#include <exception>

// A build-time tool run by CMake: the build shows its stderr and stops on
// its exit status, and the program's log does not exist here.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_app_icon <drawing.svg> <icon.ico> <png folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        QSvgRenderer drawing(QString::fromLocal8Bit(argv[1]));
        if (!drawing.isValid())
            throw std::runtime_error("the drawing cannot be read");
        const QList<int> sizes{16, 24, 32, 48, 64, 128, 256};
        const QList<QImage> images = brindle::render_icon_sizes(drawing, sizes);

        QSaveFile ico(QString::fromLocal8Bit(argv[2]));
        if (!ico.open(QIODevice::WriteOnly) || ico.write(brindle::ico_file_bytes(images)) < 0 || !ico.commit())
            throw std::runtime_error("cannot write the icon file");

        const QDir png_dir(QString::fromLocal8Bit(argv[3]));
        if (!png_dir.mkpath(QStringLiteral(".")))
            throw std::runtime_error("cannot make the PNG folder");
        for (qsizetype i = 0; i < images.size(); ++i) {
            const QString name = QStringLiteral("brindlecalendar-%1.png").arg(sizes[i]);
            if (!images[i].save(png_dir.filePath(name), "PNG"))
                throw std::runtime_error("cannot write " + name.toStdString());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_app_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
