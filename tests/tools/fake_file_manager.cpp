// A stand-in org.freedesktop.FileManager1 on the session bus: every
// ShowItems call appends its URIs, one a line, to the file named by the
// first argument. Prints "ready" once the name is owned.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>

#include <cstdio>

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeFileManager)
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    FakeFileManager() = default;

    QString out_;

public slots:
    void ShowItems(const QStringList& uris, const QString&)
    {
        QFile f(out_);
        if (f.open(QIODevice::Append))
            for (const QString& u : uris)
                f.write(u.toUtf8() + '\n');
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    FakeFileManager fm;
    fm.out_ = QString::fromLocal8Bit(argv[1]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fm, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_file_manager.moc"
