// veltro-lsp: Veltro's findings in any editor that speaks the Language Server Protocol, over
// standard input and output. Documents are analysed as the editor holds them, in the runner's
// worker processes, with the settings the runner would use.
#include "advice.h"
#include "exit_codes.h"
#include "file_policy.h"
#include "framing.h"
#include "host.h"
#include "layout.h"
#include "next_steps.h"
#include "server.h"
#include "server_options.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// A signal that ends the server ends its loop first, so that the analyses' folders go with it.
volatile sig_atomic_t StopSignal = 0;
int WakeFd = -1;
pid_t ServerPid = 0;

void OnStop(int signal)
{
    // The analyses' processes inherit the handler until they set their own: theirs is the default.
    if (getpid() != ServerPid) {
        std::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    StopSignal = signal;
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = write(WakeFd, "s", 1);
    errno = saved;
}

// SIGTERM, SIGINT and SIGHUP wake the loop through a pipe it watches; false when it cannot be made.
bool CatchStopSignals(int* wakeRead)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    *wakeRead = fds[0];
    WakeFd = fds[1];
    ServerPid = getpid();
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    return true;
}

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
    // Settings as the runner finds them for each document's path; those without a veltro.ini
    // (or all, with --settings) take these.
    settings->rules = std::make_shared<DocumentRules>(layout, settingsFile);
    if (!settings->rules->Start(error))
        return false;
    settings->workers.request = settings->rules->For(QString()).settings->Request;
    InitAdviceTexts();
    QByteArray help;
    QString unread;  // without the help page, hovers go without its sections
    if (ReadDataFile(QFile::encodeName(HelpFolder(layout) + QStringLiteral("/index.html")), kSettingsFileLimit, &help,
                     &unread))
        settings->helpSections = HelpSections(help);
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
int Serve(const ServerSettings& settings, QFile& protocol, int wake)
{
    bool lost = false;  // the editor stopped listening
    Server server(settings, [&](const std::string& body) {
        const std::string framed = Frame(body);
        lost = lost ||
               protocol.write(framed.data(), static_cast<qint64>(framed.size())) != static_cast<qint64>(framed.size());
    });
    MessageReader reader;
    std::vector<pollfd> fds;
    while (!lost && !server.Exited() && !StopSignal) {
        const int waitMs = server.StartDue(MonotonicSeconds());
        const std::vector<int> jobs = server.JobFds();
        fds.assign(1, {STDIN_FILENO, POLLIN, 0});
        fds.push_back({wake, POLLIN, 0});
        for (int fd : jobs)
            fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR)
            break;
        if (StopSignal)
            break;
        for (size_t i = 2; i < fds.size(); ++i)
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
    return StopSignal ? kSignalExitBase + StopSignal : server.ExitCode();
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
    int wake = -1;
    if (!CatchStopSignals(&wake))
        return Fail(QStringLiteral("シグナルを受け取る準備ができません。"));
    // The server, and with it every analysis and its folder, ends before the process does.
    return Serve(options.server, protocol, wake);
}
