#include "window_instance.h"

#include "F_AnalysisMenu.h"
#include "file_names.h"
#include "message.h"
#include "tables.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <unistd.h>

namespace {

const int kWaitMs = 3000;

void Receive(F_AnalysisMenu* window, const QByteArray& path)
{
    window->showNormal();
    window->raise();
    window->activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // A run in the middle of another window's work would stack a second summary on it.
        modal->raise();
        modal->activateWindow();
        ShowMessage(QStringLiteral("開いている画面を閉じてから、もう一度ファイルを指定してください。\n%1")
                        .arg(DisplayName(path)),
                    QStringLiteral("メッセージ"), MessageIcon::Information);
        return;
    }
    window->AnalyseFile(path);
}

}  // namespace

QString InstanceServerName()
{
    const QString folder = QFileInfo(ProgramFolder).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("veltro-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

bool HandOffFile(const QString& path)
{
    return HandOffFile(QFile::encodeName(path));
}

// The path goes as its bytes, one line each, whatever their encoding.
bool HandOffFile(const QByteArray& path)
{
    QLocalSocket socket;
    socket.connectToServer(InstanceServerName());
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(path + '\n');
    const bool sent = socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    return sent;
}

void ListenForFiles(F_AnalysisMenu* window)
{
    auto* server = new QLocalServer(window);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the single-instance lock, so a socket left by a crashed run is stale.
    QLocalServer::removeServer(InstanceServerName());
    if (!server->listen(InstanceServerName()))
        return;
    QObject::connect(server, &QLocalServer::newConnection, window, [server, window] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, window, [socket, window] {
                while (socket->canReadLine()) {
                    const QByteArray path = socket->readLine().trimmed();
                    // Out of the socket's handler: the run opens windows modally.
                    if (!path.isEmpty())
                        QTimer::singleShot(0, window, [window, path] { Receive(window, path); });
                }
            });
        }
    });
}
