// veltro-check: the analysis for batch use and CI. It uses the program folder's settings and
// library like the program, analyses the files in worker processes, each inside a private
// temporary folder, and never takes the program's single-instance lock.
#include "advice.h"
#include "analysis_run.h"
#include "formats.h"
#include "inputs.h"
#include "options.h"
#include "report.h"
#include "settings.h"
#include "settings_file.h"
#include "tables.h"
#include "workers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <sched.h>
#include <sys/resource.h>
#include <csignal>
#include <unistd.h>
#include <vector>

namespace {

void PrintError(const QString& text)
{
    std::fprintf(stderr, "veltro-check: %s\n", text.toUtf8().constData());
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
    for (int i = 1; i < argc; ++i)
        args.append(QFile::decodeName(argv[i]));
    Options options;
    QString error;
    if (!ParseOptions(args, &options, &error))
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
    SetLibraryPath(programFolder + QStringLiteral("/libveltro.so"));
    InitAdviceTexts();

    const bool assess = options.format == OutputFormat::Json || options.format == OutputFormat::Html;
    // The text report prints the result text as it stands; only --ng-only picks findings out.
    const bool needFindings = options.format != OutputFormat::Text || options.ngOnly;
    SettingsTexts texts;
    {
        std::unique_ptr<QTemporaryDir> settingsRoot;
        if (!LoadRunSettings(options.settingsFile, &settingsRoot, &error)) {
            PrintError(error);
            return 2;
        }
        ApplyOverrides(options);
        // Everything the reports read from the settings, read now while the file is at hand.
        texts.Preload(Request, assess);
    }

    // Loaded once here; every worker inherits it.
    if (!dlopen(QFile::encodeName(LibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL)) {
        PrintError(QStringLiteral("解析ライブラリを読み込めません: ") + QString::fromLocal8Bit(dlerror()));
        return 2;
    }

    const QList<InputFile> files = CollectInputs(options.inputs, options.excludes);
    if (files.isEmpty() && !options.quiet)
        PrintError(QStringLiteral("解析する .c ファイルが見つかりません。"));

    std::FILE* out = stdout;
    if (!options.output.isEmpty()) {
        out = std::fopen(QFile::encodeName(options.output).constData(), "wb");
        if (!out) {
            PrintError(QStringLiteral("出力ファイルを開けません: ") + options.output);
            return 2;
        }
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
    WorkerCallbacks callbacks;
    callbacks.tickMs = 250;
    callbacks.tick = [&] { progress.Draw(); };
    callbacks.done = [&](int index, WorkerOutcome& outcome) {
        peakKb = std::max(peakKb, outcome.peakKb);
        FileReport report = MakeReport(files[index], outcome, texts, assess, needFindings);
        progress.Clear();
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
        if (out != stdout)
            std::fclose(out);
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
            write(HtmlReport(ordered, texts, options.encoding));
    }
    const bool written = std::fflush(out) == 0 && !std::ferror(out) && (out == stdout || std::fclose(out) == 0);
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
    if (errors > 0)
        return 2;
    return findings > 0 ? 1 : 0;
}
