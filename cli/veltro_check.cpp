// veltro-check: the analysis for batch use and CI. It finds its settings and library like the
// program (layout.h) but never writes or seeds the settings, analyses the files in worker
// processes, each inside a private temporary folder, and never takes the program's
// single-instance lock.
#include "advice.h"
#include "analysis_run.h"
#include "formats.h"
#include "inputs.h"
#include "layout.h"
#include "options.h"
#include "output_file.h"
#include "report.h"
#include "scratch_folders.h"
#include "settings.h"
#include "settings_file.h"
#include "tables.h"
#include "workers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <optional>
#include <sched.h>
#include <sys/resource.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// One line per error, whatever a path in it holds.
void PrintError(const QString& text)
{
    std::fprintf(stderr, "veltro-check: %s\n", EscapeControls(text).toUtf8().constData());
}

int UsageError(const QString& text)
{
    PrintError(text);
    std::fputs("詳しくは veltro-check --help を見てください。\n", stderr);
    return 2;
}

int CoreCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

double Seconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

QString ProgramFolderOfExecutable(const char* argv0)
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.canonicalFilePath();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QFileInfo(QFile::decodeName(argv0)).absolutePath();
}

// The progress line: only on a terminal, erased before anything else is written there.
class Progress {
public:
    Progress(bool enabled, int total) : enabled_(enabled), total_(total), start_(Seconds()) {}
    void Update(int done, int64_t findings)
    {
        done_ = done;
        findings_ = findings;
        Draw();
    }
    void Draw()
    {
        if (!enabled_)
            return;
        std::fprintf(stderr, "\r\033[K[%d/%d] 指摘 %lld 件  %.1f 秒", done_, total_, static_cast<long long>(findings_),
                     Seconds() - start_);
        std::fflush(stderr);
        shown_ = true;
    }
    void Clear()
    {
        if (enabled_ && shown_) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            shown_ = false;
        }
    }

private:
    bool enabled_;
    int total_;
    double start_;
    int done_ = 0;
    int64_t findings_ = 0;
    bool shown_ = false;
};

// One function for both programs: the language server finds its settings the same way.
bool LoadTheSettings(const Options& options)
{
    QString error;
    if (LoadRunSettings(options.settingsFile, &error))
        return true;
    PrintError(error);
    return false;
}

void ApplyOverrides(const Options& options)
{
    if (options.haveItems)
        for (int item : ItemOrder)
            ItemEnabled[item] = options.items.contains(item) ? 1 : 0;
    if (options.limitGiven[0])
        FunctionLineLimit = options.limits[0];
    if (options.limitGiven[1])
        CommentRateLimit = options.limits[1];
    if (options.limitGiven[2])
        LineLengthLimit = options.limits[2];
    BuildRequest();
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    QList<QByteArray> raw;
    for (int i = 1; i < argc; ++i) {
        args.append(QFile::decodeName(argv[i]));
        raw.append(QByteArray(argv[i]));
    }
    Options options;
    QString error;
    if (!ParseOptions(args, &options, &error, raw))
        return UsageError(error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::puts("veltro-check " VELTRO_VERSION);
        return 0;
    }
    if (!CheckOverrides(options, &error))
        return UsageError(error);
    // A closed pipe ends the output with an error instead of killing the run mid-way.
    std::signal(SIGPIPE, SIG_IGN);

    const QString programFolder = ProgramFolderOfExecutable(argv[0]);
    ProgramFolder = programFolder;
    UseLayout(ResolveLayout(programFolder, SessionUserFolders(), getpid()));
    // A report written over what it reports on would destroy it: refused before anything is read.
    const QByteArray output = QFile::encodeName(options.output);
    QList<QByteArray> guarded = options.inputBytes;
    for (const QString& settings : {options.settingsFile, SettingsFilePath(), DefaultSettingsFilePath()})
        if (!settings.isEmpty())
            guarded << QFile::encodeName(settings);
    if (!options.output.isEmpty() && IsOneOf(output, guarded))
        return UsageError(QStringLiteral("--output が入力または設定ファイルと同じファイルです: ") + options.output);
    InitAdviceTexts();

    const bool assess = options.format == OutputFormat::Json || options.format == OutputFormat::Html;
    // The text report prints the result text as it stands; only --ng-only picks findings out.
    const bool needFindings = options.format != OutputFormat::Text || options.ngOnly;
    SettingsTexts texts;
    if (!LoadTheSettings(options))
        return 2;
    ApplyOverrides(options);
    // Everything the reports read from the settings, read now while the file is at hand.
    texts.Preload(Request, assess);

    // Loaded once here; every worker inherits it.
    if (!dlopen(QFile::encodeName(LibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL)) {
        PrintError(QStringLiteral("解析ライブラリを読み込めません: ") + QString::fromLocal8Bit(dlerror()));
        return 2;
    }

    const CollectedInputs collected = CollectInputs(options.inputBytes, options.excludes);
    const QList<InputFile>& files = collected.files;
    for (const QString& folderError : collected.errors)
        PrintError(folderError);
    if (!options.quiet)
        for (const QString& link : collected.skipped)
            PrintError(link + QStringLiteral(": 指定したフォルダの外を指すリンクなのでたどりません。"));
    // A CI job pointed at the wrong folder must fail, not pass with nothing checked.
    if (files.isEmpty()) {
        if (collected.errors.isEmpty())
        PrintError(QStringLiteral("解析する .c ファイルが見つかりません。"));
        return 2;
    }

    std::FILE* out = stdout;
    OutputFile outputFile;
    if (!options.output.isEmpty()) {
        QList<QByteArray> walked;
        for (const InputFile& file : files)
            walked.append(file.bytes);
        if (IsOneOf(output, walked))
            return UsageError(QStringLiteral("--output が入力と同じファイルです: ") + options.output);
        if (!outputFile.Open(output)) {
            PrintError(QStringLiteral("出力ファイルを開けません: ") + options.output + QStringLiteral(": ") +
                       QString::fromLocal8Bit(std::strerror(errno)));
            return 2;
        }
        out = outputFile.File();
    }

    const double started = Seconds();
    Progress progress(!options.quiet && isatty(STDERR_FILENO), static_cast<int>(files.size()));
    std::vector<std::optional<FileReport>> reports(static_cast<size_t>(files.size()));
    int done = 0;
    int errors = 0;
    int nextText = 0;
    int64_t findings = 0;
    long peakKb = 0;
    auto write = [&](const QByteArray& bytes) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    };

    WorkerSettings settings;
    settings.jobs = options.jobs > 0 ? options.jobs : CoreCount();
    settings.timeoutSeconds = options.timeoutSeconds;
    settings.encoding = options.encoding;
    settings.strictUnmappable = options.strictUnmappable;
    settings.keepSource = options.format == OutputFormat::Html;
    WorkerCallbacks callbacks;
    callbacks.tickMs = 250;
    callbacks.tick = [&] { progress.Draw(); };
    callbacks.done = [&](int index, WorkerOutcome& outcome) {
        peakKb = std::max(peakKb, outcome.peakKb);
        FileReport report = MakeReport(files[index], outcome, texts, assess, needFindings);
        progress.Clear();
        if (options.verbose && !report.encoding.isEmpty())
            PrintError(report.file.display + QStringLiteral(": 文字コード ") + report.encoding);
        for (const QString& notice : report.notices)
            PrintError(report.file.display + QStringLiteral(": ") + notice);
        if (!report.ok) {
            ++errors;
            PrintError(report.file.display + QStringLiteral(": ") + report.message);
        }
        findings += report.findings;
        reports[static_cast<size_t>(index)] = std::move(report);
        // The text report streams in input order as soon as the next file is in.
        if (options.format == OutputFormat::Text) {
            while (nextText < files.size() && reports[static_cast<size_t>(nextText)]) {
                WriteTextReport(out, *reports[static_cast<size_t>(nextText)], options.ngOnly, files.size() > 1);
                std::fflush(out);
                reports[static_cast<size_t>(nextText)].reset();
                ++nextText;
            }
        }
        progress.Update(++done, findings);
    };

    int interruptSignal = 0;
    const bool finished = RunWorkers(files, settings, callbacks, &interruptSignal);
    progress.Clear();
    if (!finished) {
        PrintError(QStringLiteral("中断しました。"));
        outputFile.Discard();
        return 128 + interruptSignal;
    }

    if (options.format != OutputFormat::Text) {
        QList<FileReport> ordered;
        for (auto& report : reports)
            ordered.append(std::move(*report));
        if (options.format == OutputFormat::Json)
            write(JsonReport(ordered, texts));
        else if (options.format == OutputFormat::Sarif)
            write(SarifReport(ordered, texts, Request));
        else
            write(HtmlReport(ordered, texts));
    }
    const bool written =
        out == stdout ? std::fflush(out) == 0 && !std::ferror(out) : outputFile.Commit();
    if (options.stats) {
        rusage self, children;
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        auto cpu = [](const rusage& u) {
            return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        std::fprintf(stderr,
                     "veltro-check: files %d, jobs %d, %.2f s, runner CPU %.2f s, workers CPU %.2f s, "
                     "peak worker memory %ld KiB\n",
                     static_cast<int>(files.size()), settings.jobs, Seconds() - started, cpu(self), cpu(children),
                     peakKb);
    }
    if (!written) {
        PrintError(QStringLiteral("出力を書き込めません。"));
        return 2;
    }
    if (errors > 0 || !collected.errors.isEmpty())
        return 2;
    return findings > 0 ? 1 : 0;
}
