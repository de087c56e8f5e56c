#include "window_instance.h"

#include "F_AnalysisMenu.h"
#include "file_names.h"
#include "layout.h"
#include "tables.h"
#include "workfolder.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const int kWaitMs = 3000;
const int kLengthBytes = 4;
// A path is at most PATH_MAX bytes; anything longer is no name of a file.
const quint32 kMaxPathBytes = 4096;
// Files waiting for the windows to close; a burst beyond it is dropped, not stacked.
const size_t kMaxWaiting = 32;
const int kRetryMs = 200;
const char kTaken = 'A';
const char kNotCFile = 'N';

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder the socket lives in: the user's own, closed to everybody else. A folder that is
// a link or another user's is refused, never followed; one of ours left open is closed.
bool PrivateFolder(const QString& folder, QString* why)
{
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *why = folder + QStringLiteral(": ") + SystemReason(errno);
        return false;
    }
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        *why = folder + QStringLiteral(": ") +
               (errno == ELOOP || errno == ENOTDIR ? QStringLiteral("リンクか、フォルダでないものです")
                                                   : SystemReason(errno));
        return false;
    }
    struct stat status {};
    bool ok = ::fstat(descriptor, &status) == 0;
    if (ok && status.st_uid != ::geteuid()) {
        *why = folder + QStringLiteral(": ほかのユーザーのフォルダです");
        ok = false;
    } else if (ok && (status.st_mode & 077) != 0 && ::fchmod(descriptor, 0700) != 0) {
        *why = folder + QStringLiteral(": ほかのユーザーも使えるフォルダです");
        ok = false;
    }
    ::close(descriptor);
    return ok;
}

// The user of the process at the other end; -1 when it cannot be told.
long PeerUser(const QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return static_cast<long>(credentials.uid);
}

QByteArray Frame(const QByteArray& path)
{
    QByteArray frame(kLengthBytes, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(path.size()), frame.data());
    return frame + path;
}

// The running program's side: frames in, files in turn, each once the windows are closed.
class HandOver : public QObject {
public:
    HandOver(F_AnalysisMenu* window, QLocalServer* server) : QObject(window), window_(window), server_(server)
    {
        retry_.setSingleShot(true);
        retry_.setInterval(kRetryMs);
        connect(&retry_, &QTimer::timeout, this, &HandOver::Deliver);
        connect(server_, &QLocalServer::newConnection, this, &HandOver::Accept);
    }

private:
    void Accept()
    {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Only this user's own processes hand files over.
            if (PeerUser(socket) != static_cast<long>(::geteuid())) {
                socket->abort();
                continue;
            }
            // A client that never finishes its frame does not keep its connection.
            QTimer::singleShot(kWaitMs, socket, [socket] { socket->abort(); });
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
            Read(socket);
        }
    }

    void Read(QLocalSocket* socket)
    {
        if (socket->property("answered").toBool())
            return;
        if (socket->bytesAvailable() < kLengthBytes)
            return;
        QByteArray head = socket->peek(kLengthBytes);
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        if (length > kMaxPathBytes) {
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < kLengthBytes + static_cast<qint64>(length))
            return;
        socket->read(kLengthBytes);
        const QByteArray path = socket->read(length);
        socket->setProperty("answered", true);
        const bool taken = Take(path);
        socket->write(QByteArray(1, taken ? kTaken : kNotCFile));
        socket->flush();
        socket->disconnectFromServer();
    }

    // A name that is no .c file is refused back to its sender, which says so: nothing here
    // opens for it, however many come.
    bool Take(const QByteArray& path)
    {
        BringForward();
        if (path.isEmpty())
            return true;
        if (path.contains('\0') || !path.startsWith('/') || !IsRegularFile(path) ||
            !MatchesCleanupPattern(DisplayName(FileNamePart(path)), QStringLiteral("c")))
            return false;
        if (std::find(waiting_.begin(), waiting_.end(), path) == waiting_.end() && waiting_.size() < kMaxWaiting)
            waiting_.push_back(path);
        // Out of the socket's handler: the run opens windows modally.
        QTimer::singleShot(0, this, &HandOver::Deliver);
        return true;
    }

    void BringForward()
    {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
    }

    // A run in the middle of another window's work would stack a second summary on it: the
    // file waits until the windows are closed.
    void Deliver()
    {
        if (running_ || waiting_.empty())
            return;
        if (QApplication::activeModalWidget()) {
            if (auto* line = window_->findChild<QStatusBar*>(QStringLiteral("StatusBar1")))
                line->showMessage(QStringLiteral("開いている画面を閉じると解析します: %1")
                                      .arg(DisplayName(FileNamePart(waiting_.front()))));
            retry_.start();
            return;
        }
        const QByteArray path = waiting_.front();
        waiting_.pop_front();
        if (auto* line = window_->findChild<QStatusBar*>(QStringLiteral("StatusBar1")))
            line->clearMessage();
        running_ = true;
        QPointer<HandOver> alive(this);
        window_->AnalyseFile(path);
        if (!alive)
            return;
        running_ = false;
        if (!waiting_.empty())
            QTimer::singleShot(0, this, &HandOver::Deliver);
    }

    F_AnalysisMenu* window_;
    QLocalServer* server_;
    std::deque<QByteArray> waiting_;
    QTimer retry_;
    bool running_ = false;
};

}  // namespace

QString InstanceServerName(QString* why)
{
    QString reason;
    const Layout& layout = ActiveLayout();
    QString folder = layout.lockFolder;
    if (!layout.perUser || folder.isEmpty()) {
        const UserFolders user = SessionUserFolders();
        folder = (user.runtime.isEmpty() ? user.cache : user.runtime) + QStringLiteral("/veltro");
    }
    const QString programFolder = QFileInfo(ProgramFolder).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(programFolder), QCryptographicHash::Sha1).toHex().left(16);
    QString name = folder + QStringLiteral("/veltro-%1.sock").arg(QString::fromLatin1(hash));
    if (!PrivateFolder(folder, &reason)) {
        if (why)
            *why = reason;
        return QString();
    }
    if (QFile::encodeName(name).size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
        if (why)
            *why = name + QStringLiteral(": ソケットには長すぎるパスです");
        return QString();
    }
    return name;
}

HandOffAnswer HandOffFile(const QString& path)
{
    return HandOffFile(QFile::encodeName(path));
}

HandOffAnswer HandOffFile(const QByteArray& path)
{
    const QString name = InstanceServerName();
    if (name.isEmpty() || static_cast<quint32>(path.size()) > kMaxPathBytes)
        return HandOffAnswer::NoAnswer;
    // An event loop, not the blocking waits: the program that answers may be this one.
    QLocalSocket socket;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::connected, &loop, &QEventLoop::quit);
    limit.start(kWaitMs);
    socket.connectToServer(name);
    while (socket.state() == QLocalSocket::ConnectingState && limit.isActive())
        loop.exec();
    if (socket.state() != QLocalSocket::ConnectedState || PeerUser(&socket) != static_cast<long>(::geteuid()))
        return HandOffAnswer::NoAnswer;
    socket.write(Frame(path));
    socket.flush();
    // Success is the running program's word, not a write that went somewhere.
    limit.start(kWaitMs);
    while (socket.bytesAvailable() < 1 && limit.isActive() && socket.state() == QLocalSocket::ConnectedState)
        loop.exec();
    char answer = 0;
    if (!socket.getChar(&answer))
        return HandOffAnswer::NoAnswer;
    if (answer == kTaken)
        return HandOffAnswer::Taken;
    return answer == kNotCFile ? HandOffAnswer::NotCFile : HandOffAnswer::NoAnswer;
}

void ListenForFiles(F_AnalysisMenu* window)
{
    QString why;
    const QString name = InstanceServerName(&why);
    auto* server = new QLocalServer(window);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!name.isEmpty()) {
        // We hold the single-instance lock, so a socket left by a crashed run is stale.
        QLocalServer::removeServer(name);
        if (!server->listen(name))
            why = name + QStringLiteral(": ") + server->errorString();
    }
    if (!server->isListening()) {
        const QString text = QStringLiteral("ほかの起動からファイルを受け取れません。") + why;
        if (auto* line = window->findChild<QStatusBar*>(QStringLiteral("StatusBar1")))
            line->showMessage(text);
        qWarning("%s", qUtf8Printable(text));
        return;
    }
    new HandOver(window, server);
}
