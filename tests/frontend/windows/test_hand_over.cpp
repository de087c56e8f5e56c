// The hand-over socket against careless and hostile clients: where it lives, what it takes
// from whom, and what a burst of junk costs the running program (nothing that opens).
#include "F_AnalysisMenu.h"
#include "window_instance.h"
#include "window_test_support.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStatusBar>
#include <QtEndian>
#include <cstdio>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kSource[] = "int main(void)\r\n{\r\n    char b[8];\r\n    gets(b);\r\n    return 0;\r\n}\r\n";

QByteArray Frame(const QByteArray& path)
{
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(path.size()), frame.data());
    return frame + path;
}

// Sends `bytes` on a connection of its own; the answer byte, or nothing when none came.
QByteArray Send(const QString& server, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(3000))
        return "unconnected";
    socket.write(bytes);
    socket.flush();
    QElapsedTimer waited;
    waited.start();
    while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState && waited.elapsed() < 5000)
        QTest::qWait(5);  // the server is this process: serve it meanwhile
    return socket.readAll();
}

// Played by the test binary run as the other user: the squatter listens where the victim's
// socket would be and prints what reaches it; the feeder hands a file over and exits 0 only
// when the program took it.
int OtherUsersPart(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString socketPath = QString::fromLocal8Bit(argv[2]);
    if (mode == QLatin1String("--squat")) {
        ::mkdir(QFile::encodeName(QFileInfo(socketPath).absolutePath()).constData(), 0777);
        ::chmod(QFile::encodeName(QFileInfo(socketPath).absolutePath()).constData(), 0777);
        QLocalServer server;
        server.setSocketOptions(QLocalServer::WorldAccessOption);
        if (!server.listen(socketPath))
            return 3;
        std::printf("ready\n");
        std::fflush(stdout);
        QObject::connect(&server, &QLocalServer::newConnection, [&server] {
            QLocalSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QLocalSocket::readyRead, [socket] {
                std::printf("got %s\n", socket->readAll().toHex().constData());
                std::fflush(stdout);
                socket->write("A");
            });
        });
        QTimer::singleShot(8000, &application, &QCoreApplication::quit);
        return application.exec();
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(3000))
        return 1;
    socket.write(Frame(QByteArray(argv[3])));
    if (!socket.waitForBytesWritten(3000) || !socket.waitForReadyRead(3000))
        return 1;
    return socket.readAll() == "A" ? 0 : 1;
}

// A user made for the test (root only), removed with it.
class OtherUser {
public:
    OtherUser() : name_(QStringLiteral("veltro-h%1").arg(getpid()))
    {
        if (geteuid() != 0 || QProcess::execute("useradd", {"--system", "--no-create-home", name_}) != 0)
            return;
        if (const passwd* entry = getpwnam(name_.toUtf8().constData()))
            uid_ = entry->pw_uid;
    }
    ~OtherUser()
    {
        if (uid_ != 0)
            QProcess::execute("userdel", {name_});
    }
    uid_t uid() const { return uid_; }
    // This test binary, run as the other user with `arguments`.
    void Start(QProcess* process, const QString& binary, const QStringList& arguments) const
    {
        process->start("runuser", QStringList{"-u", name_, "--", binary} + arguments);
    }

private:
    QString name_;
    uid_t uid_ = 0;
};

}  // namespace

class HandOverTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;
    QString folder;
    std::unique_ptr<QTemporaryDir> runtime;  // the session's runtime folder, per test
    QByteArray savedRuntime;

    QString StatusOf(F_AnalysisMenu* window) { return Child<QStatusBar>(window, "StatusBar1")->currentMessage(); }

private slots:
    void init()
    {
        env.Begin();
        SetLibraryPath(VELTRO_APP_DIR "/libveltro.so");
        env.WriteSettings("[CONFIG]\r\nC00164=1\r\n[ANALYSISNAME]\r\nN00164=gets関数の使用\r\n");
        ItemEnabled[164] = 1;
        folder = env.Source("a.c", kSource);
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        runtime = std::make_unique<QTemporaryDir>();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    void cleanup()
    {
        env.End();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        runtime.reset();
    }

    // The socket is in the user's runtime folder, which is closed to everybody else.
    void TheSocketLivesInTheUsersOwnFolder()
    {
        F_AnalysisMenu receiver(ProgramSettings);
        ListenForFiles(&receiver);
        const QString name = InstanceServerName();
        QCOMPARE(QFileInfo(name).absolutePath(), runtime->path() + "/veltro");
        struct stat status {};
        QCOMPARE(::lstat(QFile::encodeName(QFileInfo(name).absolutePath()).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0700u);
        QCOMPARE(status.st_uid, ::geteuid());
        QVERIFY(QFileInfo(name).exists());
        QVERIFY(StatusOf(&receiver).isEmpty());
    }

    // A folder that is a link, or no folder, is never used: the program says it cannot
    // listen, and a second start hands nothing to whatever is there.
    void AFolderThatIsNotTheUsersOwnIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to a folder") << "link";
        QTest::newRow("a file") << "file";
    }
    void AFolderThatIsNotTheUsersOwnIsRefused()
    {
        QFETCH(QString, kind);
        const QString place = runtime->path() + "/veltro";
        if (kind == "link") {
            QVERIFY(QDir().mkpath(runtime->path() + "/elsewhere"));
            QVERIFY(QFile::link(runtime->path() + "/elsewhere", place));
        } else {
            QVERIFY(WriteBytes(place, "x"));
        }
        F_AnalysisMenu receiver(ProgramSettings);
        ListenForFiles(&receiver);
        QVERIFY2(StatusOf(&receiver).startsWith(QStringLiteral("ほかの起動からファイルを受け取れません。") + place),
                 qPrintable(StatusOf(&receiver)));
        QCOMPARE(InstanceServerName(), QString());
        QCOMPARE(HandOffFile(folder + "/a.c"), HandOffAnswer::NoAnswer);
        QVERIFY(QDir(runtime->path() + "/elsewhere").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    // One connection, one frame: a name holding a newline stays one name; junk, half frames,
    // oversized lengths and thousands of names of no file open nothing.
    void FramesKeepNamesWholeAndJunkOpensNothing()
    {
        env.Source("x\ny.c", kSource);
        F_AnalysisMenu receiver(ProgramSettings);
        ListenForFiles(&receiver);
        const QString server = InstanceServerName();
        QByteArray lines;
        for (int i = 0; i < 5000; ++i)
            lines += folder.toUtf8() + "/a.c\n";
        QCOMPARE(Send(server, lines), QByteArray());                              // text lines: a length too large
        QCOMPARE(Send(server, QByteArray("\xff\xff\xff\xff", 4)), QByteArray());  // over the bound
        QCOMPARE(Send(server, Frame("/a").left(3)), QByteArray());                // cut short
        QCOMPARE(Send(server, Frame("relative.c")), QByteArray("N"));
        for (int i = 0; i < 300; ++i)
            QCOMPARE(Send(server, Frame(QFile::encodeName(folder) + "/missing" + QByteArray::number(i) + ".c")),
                     QByteArray("N"));
        QTest::qWait(50);
        QVERIFY(env.messages.empty());
        QVERIFY(env.dialogs.empty());

        QCOMPARE(HandOffFile(folder + "/x\ny.c"), HandOffAnswer::Taken);
        QTRY_COMPARE(env.dialogs.size(), size_t(1));
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(SourceFilePath, folder + "/x\ny.c");
    }

    // Another user can neither take the socket's place first nor feed the running program.
    void AnotherUserCanNeitherTakeNorFeedTheSocket()
    {
        const OtherUser other;
        if (other.uid() == 0)
            QSKIP("needs root to make a second user");
        // The binary, where the other user may run it.
        QTemporaryDir shared;
        QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                         QFileDevice::ExeOther));
        const QString binary = shared.path() + "/hand_over";
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), binary));
        QVERIFY(QFile::setPermissions(binary, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));

        // Taking: a runtime folder everybody may write to (as /tmp), where the other user
        // was first.
        QVERIFY(::chmod(QFile::encodeName(runtime->path()).constData(), 01777) == 0);
        const QString name = InstanceServerName();
        QVERIFY(QDir(runtime->path() + "/veltro").removeRecursively());  // made by the call above
        QProcess squatter;
        other.Start(&squatter, binary, {"--squat", name});
        QVERIFY(squatter.waitForReadyRead(10000));
        QCOMPARE(squatter.readLine(), QByteArray("ready\n"));
        {
            F_AnalysisMenu receiver(ProgramSettings);
            ListenForFiles(&receiver);
            QVERIFY(StatusOf(&receiver).contains(QStringLiteral("ほかのユーザーのフォルダです")));
            QCOMPARE(HandOffFile(folder + "/a.c"), HandOffAnswer::NoAnswer);
            QCOMPARE(HandOffFile(QByteArray()), HandOffAnswer::NoAnswer);
        }
        squatter.kill();
        squatter.waitForFinished();
        QCOMPARE(squatter.readAllStandardOutput(), QByteArray());  // nothing reached it

        // Feeding: the running program's socket, first as it is, then with its folder opened
        // by mistake, where only the check of who connects keeps the other user out.
        auto secondRuntime = std::make_unique<QTemporaryDir>();
        QVERIFY(::chmod(QFile::encodeName(secondRuntime->path()).constData(), 0755) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(secondRuntime->path()));
        F_AnalysisMenu receiver(ProgramSettings);
        ListenForFiles(&receiver);
        QVERIFY(StatusOf(&receiver).isEmpty());
        const QString socket = InstanceServerName();
        for (const bool opened : {false, true}) {
            if (opened) {
                QVERIFY(::chmod(QFile::encodeName(QFileInfo(socket).absolutePath()).constData(), 0755) == 0);
                QVERIFY(::chmod(QFile::encodeName(socket).constData(), 0777) == 0);
            }
            QProcess feeder;
            other.Start(&feeder, binary, {"--feed", socket, folder + "/a.c"});
            QVERIFY(feeder.waitForStarted());
            while (!feeder.waitForFinished(20))
                QCoreApplication::processEvents();  // the program it feeds is this one
            QCOMPARE(feeder.exitStatus(), QProcess::NormalExit);
            QVERIFY2(feeder.exitCode() != 0, opened ? "opened" : "closed");
            QTest::qWait(50);
            QVERIFY(env.messages.empty());
            QVERIFY(env.dialogs.empty());
        }
    }
};

int main(int argc, char** argv)
{
    if (argc > 2 && (qstrcmp(argv[1], "--squat") == 0 || qstrcmp(argv[1], "--feed") == 0))
        return OtherUsersPart(argc, argv);
    QApplication application(argc, argv);
    HandOverTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_hand_over.moc"
