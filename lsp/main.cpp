// veltro-lsp: Veltro's findings in any editor that speaks the Language Server Protocol, over
// standard input and output. Documents are analysed as the editor holds them, in the runner's
// worker processes, with the settings the runner would use.
#include "exit_codes.h"
#include "framing.h"
#include "host.h"
#include "layout.h"
#include "server.h"
#include "server_options.h"
#include "settings_file.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

namespace {

int Fail(const QString& text)
{
    std::fprintf(stderr, "veltro-lsp: %s\n", text.toUtf8().constData());
    return kExitError;
}

// The layout, the settings and the library, found and loaded where the runner finds them.
bool Prepare(const QString& settingsFile, ServerSettings* settings, QString* error)
{
    const QString programFolder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    // Installed or beside the program, its parts are where the runner finds them.
    const Layout layout = PlacedLayout(ResolveLayout(programFolder, SessionUserFolders(), getpid()), programFolder);
    settings->helpPage =
        QUrl::fromLocalFile(HelpFolder(layout) + QStringLiteral("/index.html")).toString(QUrl::FullyEncoded);
    // The server's one settings group: every document is analysed with its request.
    Settings group;
    if (!LoadRunSettings(settingsFile, layout, &group, error))
        return false;
    settings->workers.request = group.Request;
    // Loaded once here; every worker inherits it.
    settings->workers.libraryPath = QFileInfo(LibraryFile(layout)).absoluteFilePath();
    if (!dlopen(QFile::encodeName(LibraryFile(layout)).constData(), RTLD_NOW | RTLD_LOCAL)) {
        *error = QStringLiteral("解析ライブラリを読み込めません: ") + QString::fromLocal8Bit(dlerror());
        return false;
    }
    settings->maxJobs = CoreCount();
    settings->workers.jobs = 1;
    settings->workers.encoding = InputEncoding::Cp932;  // the server converts the editor's text itself
    return true;
}

// The protocol owns standard output; anything else printed goes to standard error.
bool TakeStandardOutput(QFile* protocol)
{
    if (!protocol->open(dup(STDOUT_FILENO), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return false;
    dup2(STDERR_FILENO, STDOUT_FILENO);
    return true;
}

// Feeds the server the editor's messages, the time and its jobs' ends until the editor says
// exit, goes away or stops listening; the protocol's exit code.
int Serve(const ServerSettings& settings, QFile& protocol)
{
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

}  // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QFile::decodeName(argv[i]));
    ServerOptions options;
    QString error;
    if (!ParseServerOptions(args, &options, &error))
        return Fail(error + QLatin1Char('\n') + QString::fromUtf8(ServerUsageText()));
    if (options.help) {
        std::fputs(ServerUsageText().constData(), stdout);
        return kExitClean;
    }
    if (options.version) {
        std::puts("veltro-lsp " VELTRO_VERSION);
        return kExitClean;
    }
    if (!Prepare(options.settingsFile, &options.server, &error))
        return Fail(error);
    QFile protocol;
    if (!TakeStandardOutput(&protocol))
        return Fail(QStringLiteral("標準出力に書き込めません。"));
    std::signal(SIGPIPE, SIG_IGN);
    return Serve(options.server, protocol);
}
