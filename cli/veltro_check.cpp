// veltro-check: the analysis for batch use and CI. It uses the program folder's settings and
// library like the program, analyses the files in worker processes, each inside a private
// temporary folder, and never takes the program's single-instance lock.
#include "adoption.h"
#include "advice.h"
#include "analysis_run.h"
#include "cache.h"
#include "changed.h"
#include "formats.h"
#include "inputs.h"
#include "merge.h"
#include "options.h"
#include "project_settings.h"
#include "report.h"
#include "report_spool.h"
#include "settings.h"
#include "shard.h"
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

bool LoadSettingsFile(const QString& settingsFile, std::unique_ptr<QTemporaryDir>* settingsRoot)
{
    if (!settingsFile.isEmpty()) {
        const QFileInfo info(settingsFile);
        if (!info.isFile()) {
            PrintError(QStringLiteral("設定ファイルがありません: ") + settingsFile);
            return false;
        }
        // The core reads <ProgramFolder>/inifile/Veltro.ini: give it a folder of its own for the load.
        *settingsRoot = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/veltro-check-settings-XXXXXX"));
        const QString inifile = (*settingsRoot)->path() + QStringLiteral("/inifile");
        if (!(*settingsRoot)->isValid() || !QDir().mkdir(inifile) ||
            !QFile::link(info.absoluteFilePath(), inifile + QStringLiteral("/Veltro.ini"))) {
            PrintError(QStringLiteral("設定ファイルを読み込めません: ") + settingsFile);
            return false;
        }
        ProgramFolder = (*settingsRoot)->path();
    } else if (!QFileInfo(SettingsFilePath()).isFile()) {
        PrintError(QStringLiteral("設定ファイルがありません: ") + SettingsFilePath());
        return false;
    }
    if (!LoadSettings()) {
        PrintError(QStringLiteral("設定ファイルを読み込めません: ") +
                   (settingsFile.isEmpty() ? SettingsFilePath() : settingsFile));
        return false;
    }
    return true;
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

bool LoadTheSettings(const QString& file, const QString& programFolder, SettingsTexts* texts, bool weights,
                     const Options& options)
{
    std::unique_ptr<QTemporaryDir> settingsRoot;
    const bool loaded = LoadSettingsFile(file, &settingsRoot);
    if (loaded) {
        ApplyOverrides(options);
        texts->Preload(Request, weights);
    }
    ProgramFolder = programFolder;
    return loaded;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every item some settings file asked for, for the rules of the SARIF report.
void AddItems(AnalysisRequest* all, const AnalysisRequest& request)
{
    int n = 0;
    while (n < VELTRO_MAX_ITEMS && all->ItemNo[n] != 0)
        ++n;
    for (int i = 0; i < VELTRO_MAX_ITEMS && request.ItemNo[i] != 0 && n < VELTRO_MAX_ITEMS; ++i)
        if (std::find(all->ItemNo, all->ItemNo + n, request.ItemNo[i]) == all->ItemNo + n)
            all->ItemNo[n++] = request.ItemNo[i];
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QFile::decodeName(argv[i]));
    // "merge" joins the JSON reports of shards instead of analysing.
    const bool merging = !args.isEmpty() && args.first() == QLatin1String("merge");
    if (merging)
        args.removeFirst();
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
    // The text report prints the result text as it stands; only --ng-only picks findings out,
    // or a suppression or baseline that may take some out.
    const bool needFindings = options.format != OutputFormat::Text || options.ngOnly;
    const bool streamed = options.format == OutputFormat::Text || options.format == OutputFormat::Gcc;
    SettingsTexts texts;
    if (!LoadTheSettings(options.settingsFile, programFolder, &texts, assess, options))
        return 2;
    if (merging)
        return MergeShards(options, texts);

    // Loaded once here; every worker inherits it.
    if (!dlopen(QFile::encodeName(LibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL)) {
        PrintError(QStringLiteral("解析ライブラリを読み込めません: ") + QString::fromLocal8Bit(dlerror()));
        return 2;
    }

    QList<InputFile> files = CollectInputs(options.inputs, options.excludes);
    if (!options.changedSince.isEmpty() && !KeepChanged(options.changedSince, &files, &error))
        return UsageError(error);
    if (options.shardCount > 0)
        files = TakeShard(files, options.shardIndex, options.shardCount);
    if (files.isEmpty() && !options.quiet)
        PrintError(QStringLiteral("解析する .c ファイルが見つかりません。"));
    Adoption adoption(options);
    if (!adoption.Start(&error))
        return UsageError(error);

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

    // Files under one settings file run together; a veltro.ini beside them loads its own.
    // Every group's items are known first: the SARIF rules precede the first result.
    const QList<SettingsGroup> groups = GroupBySettings(files, options.settingsFile);
    std::vector<std::unique_ptr<SettingsTexts>> ownTexts;
    AnalysisRequest allItems{};
    for (const SettingsGroup& group : groups) {
        ownTexts.push_back(group.settingsFile == options.settingsFile ? nullptr : std::make_unique<SettingsTexts>());
        if (!LoadTheSettings(group.settingsFile, programFolder, ownTexts.back() ? ownTexts.back().get() : &texts,
                             assess, options))
            return 2;
        AddItems(&allItems, Request);
    }
    std::unique_ptr<ReportSpool> spool;
    if (!streamed)
        spool = std::make_unique<ReportSpool>(options.format, texts, options.encoding, allItems);

    WorkerSettings settings;
    settings.jobs = options.jobs > 0 ? options.jobs : CoreCount();
    settings.timeoutSeconds = options.timeoutSeconds;
    settings.encoding = options.encoding;
    SettingsTexts* groupTexts = &texts;
    QString groupSettings;
    QList<int> groupFiles;
    WorkerCallbacks callbacks;
    callbacks.tickMs = 250;
    callbacks.tick = [&] { progress.Draw(); };
    callbacks.done = [&](int groupIndex, WorkerOutcome& outcome) {
        const int index = groupFiles[groupIndex];
        peakKb = std::max(peakKb, outcome.peakKb);
        const bool wanted = adoption.Wants(files[index]);
        FileReport report = MakeReport(files[index], outcome, *groupTexts, assess, needFindings || wanted);
        report.settingsFile = groupSettings;
        adoption.Apply(&report);
        progress.Clear();
        if (!report.ok) {
            ++errors;
            PrintError(report.file.display + QStringLiteral(": ") + report.message);
        }
        findings += report.findings - report.hidden;
        if (spool && report.ok)
            report.resultText.clear();  // only the text report and an error show it
        reports[static_cast<size_t>(index)] = std::move(report);
        // Every format is written in input order as soon as the next file is in.
        while (nextText < files.size() && reports[static_cast<size_t>(nextText)]) {
            const FileReport& next = *reports[static_cast<size_t>(nextText)];
            if (spool)
                spool->Add(next);
            else if (options.format == OutputFormat::Gcc)
                WriteGccReport(out, next);
            else
                WriteTextReport(out, next, options.ngOnly, files.size() > 1);
            std::fflush(out);
            reports[static_cast<size_t>(nextText)].reset();
            ++nextText;
        }
        progress.Update(++done, findings);
    };

    ResultCache cache(options.noCache ? QString()
                            : options.cacheDir.isEmpty() ? DefaultCacheFolder()
                                                         : options.cacheDir,
                            LibraryPath());
    int interruptSignal = 0;
    int cacheHits = 0;
    bool finished = true;
    for (size_t g = 0; g < static_cast<size_t>(groups.size()); ++g) {
        const SettingsGroup& group = groups[static_cast<qsizetype>(g)];
        // The tables are the process's: each group loads its file again, weights and all.
        groupTexts = ownTexts[g] ? ownTexts[g].get() : &texts;
        if (!LoadTheSettings(group.settingsFile, programFolder, groupTexts, assess, options))
            return 2;
        groupSettings = group.settingsFile.isEmpty() ? SettingsFilePath() : group.settingsFile;
        groupSettings = QFileInfo(groupSettings).absoluteFilePath();
        if (options.verbose)
            PrintError(QStringLiteral("設定ファイル %1 (%2 ファイル)").arg(groupSettings).arg(group.files.size()));
        cache.SetContext(FileBytes(groupSettings), Request, options.encoding);
        groupFiles = group.files;
        QList<InputFile> subset;
        for (int index : group.files)
            subset.append(files[index]);
        if (!(finished = RunCached(subset, cache, settings, callbacks, &interruptSignal, &cacheHits)))
            break;
    }
    if (options.verbose && cache.enabled())
        PrintError(QStringLiteral("キャッシュ %1: %2 ファイルはキャッシュから、%3 ファイルを解析")
                       .arg(options.cacheDir.isEmpty() ? DefaultCacheFolder() : options.cacheDir)
                       .arg(cacheHits)
                       .arg(files.size() - cacheHits));
    progress.Clear();
    if (!finished) {
        PrintError(QStringLiteral("中断しました。"));
        if (out != stdout)
            std::fclose(out);
        return 128 + interruptSignal;
    }

    if (!adoption.Finish(&error)) {
        PrintError(error);
        return 2;
    }
    const bool written = (!spool || spool->Finish(out)) && std::fflush(out) == 0 && !std::ferror(out) && (out == stdout || std::fclose(out) == 0);
    if (options.stats) {
        rusage self, children;
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        auto cpu = [](const rusage& u) {
            return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        std::fprintf(stderr,
                     "veltro-check: files %d, jobs %d, %.2f s, runner CPU %.2f s, workers CPU %.2f s, "
                     "peak worker memory %ld KiB, runner peak memory %ld KiB\n",
                     static_cast<int>(files.size()), settings.jobs, Seconds() - started, cpu(self), cpu(children),
                     peakKb, self.ru_maxrss);
    }
    if (!written) {
        PrintError(QStringLiteral("出力を書き込めません。"));
        return 2;
    }
    if (errors > 0)
        return 2;
    return findings > 0 || adoption.unmatched() > 0 ? 1 : 0;
}
