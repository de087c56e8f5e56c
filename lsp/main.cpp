// veltro-lsp: Veltro's findings in any editor that speaks the Language Server Protocol, over
// standard input and output. Documents are analysed as the editor holds them, in the runner's
// worker processes, with the settings the runner would use.
#include "analysis_run.h"
#include "framing.h"
#include "host.h"
#include "layout.h"
#include "options.h"
#include "server.h"
#include "settings_file.h"
#include "tables.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

namespace {

const char kServerUsage[] = "使い方: veltro-lsp [オプション]\n"
                            "標準入出力で Language Server Protocol を話し、開いている C ファイルの指摘を返します。\n"
                            "  --settings FILE   設定ファイル (既定: veltro-check と同じ順に探します)\n"
                            "  --timeout SEC     1 ファイルの解析の制限時間 (既定: 60、0 で無制限)\n"
                            "  --delay MS        入力が止まってから解析するまでの時間 (既定: 300)\n"
                            "  --stdio           標準入出力を使います (既定。クライアントとの互換のため)\n"
                            "  --version         版を表示します\n"
                            "  -h, --help        この説明を表示します\n";

int Fail(const QString& text)
{
    std::fprintf(stderr, "veltro-lsp: %s\n", text.toUtf8().constData());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QString settingsFile;
    ServerSettings settings;
    settings.workers.timeoutSeconds = kDefaultTimeoutSeconds;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            std::fputs(kServerUsage, stdout);
            return 0;
        } else if (arg == QLatin1String("--version")) {
            std::puts("veltro-lsp " VELTRO_VERSION);
            return 0;
        } else if (arg == QLatin1String("--stdio")) {
            // Some clients name the channel; standard input and output is the only one.
        } else if (arg == QLatin1String("--settings") && hasValue) {
            settingsFile = QFile::decodeName(argv[++i]);
        } else if (arg == QLatin1String("--timeout") && hasValue) {
            settings.workers.timeoutSeconds = QString::fromLocal8Bit(argv[++i]).toDouble(&ok);
            ok = ok && settings.workers.timeoutSeconds >= 0;
        } else if (arg == QLatin1String("--delay") && hasValue) {
            settings.delayMs = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
            ok = ok && settings.delayMs >= 0;
        } else {
            ok = false;
        }
        if (!ok)
            return Fail(QStringLiteral("オプションが正しくありません: ") + arg + QStringLiteral("\n") +
                        QString::fromUtf8(kServerUsage));
    }

    const QString programFolder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    ProgramFolder = programFolder;
    // Installed or beside the program, its parts are where the runner finds them.
    UseLayout(ResolveLayout(programFolder, SessionUserFolders(), getpid()));
    settings.helpPage = QUrl::fromLocalFile(HelpFolder() + QStringLiteral("/index.html")).toString(QUrl::FullyEncoded);
    {
        QString error;
        if (!LoadRunSettings(settingsFile, &error))
            return Fail(error);
    }
    // Loaded once here; every worker inherits it.
    if (!dlopen(QFile::encodeName(LibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL))
        return Fail(QStringLiteral("解析ライブラリを読み込めません: ") + QString::fromLocal8Bit(dlerror()));
    settings.maxJobs = CoreCount();
    settings.workers.request = Request;
    settings.workers.jobs = 1;
    settings.workers.encoding = InputEncoding::Cp932;  // the server converts the editor's text itself

    // The protocol owns standard output; anything else printed goes to standard error.
    QFile protocol;
    if (!protocol.open(dup(STDOUT_FILENO), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return Fail(QStringLiteral("標準出力に書き込めません。"));
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::signal(SIGPIPE, SIG_IGN);

    bool lost = false;  // the editor stopped listening
    Server server(settings, [&](const std::string& body) {
        const std::string framed = Frame(body);
        lost = lost ||
               protocol.write(framed.data(), static_cast<qint64>(framed.size())) != static_cast<qint64>(framed.size());
    });
    MessageReader reader;
    std::vector<pollfd> fds;
    while (!lost && !server.Exited()) {
        const int waitMs = server.StartDue(MonotonicSeconds());
        const std::vector<int> jobs = server.JobFds();
        fds.assign(1, {STDIN_FILENO, POLLIN, 0});
        for (int fd : jobs)
            fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR)
            break;
        for (size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents)
                server.JobReadable(fds[i].fd);
        if (fds[0].revents) {
            char buffer[65536];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // the editor is gone
            reader.Append(buffer, static_cast<size_t>(n));
            FramedMessage message;
            while (!server.Exited() && reader.Next(&message))
                server.Receive(message, MonotonicSeconds());
        }
    }
    return server.ExitCode();
}
