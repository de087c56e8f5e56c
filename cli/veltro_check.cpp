// veltro-check: the analysis for batch use and CI. It finds its settings and library like the
// program (layout.h) but never writes or seeds the settings, analyses the files in worker
// processes, each inside a private temporary folder, and never takes the program's
// single-instance lock.
#include "adoption.h"
#include "advice.h"
#include "analysis_run.h"
#include "cache.h"
#include "changed.h"
#include "formats.h"
#include "inputs.h"
#include "layout.h"
#include "merge.h"
#include "options.h"
#include "output_file.h"
#include "project_settings.h"
#include "report.h"
#include "report_spool.h"
#include "scratch_folders.h"
#include "settings.h"
#include "settings_file.h"
#include "shard.h"
#include "tables.h"
#include "workers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <memory>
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

// Each group of files starts from the layout's own choice, so no earlier veltro.ini stays in
// force; then the language server's and the runner's one lookup.
bool LoadSettingsFile(const QString& file, const Layout& base)
{
    UseSettingsFile(base.settingsFile, base.defaultsFile);
    QString error;
    if (LoadRunSettings(file, &error))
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

// The tables are the process's: each group of files loads its settings again, weights and all.
bool LoadTheSettings(const QString& file, const Layout& base, SettingsTexts* texts, bool weights,
                     const Options& options)
{
    if (!LoadSettingsFile(file, base))
        return false;
    ApplyOverrides(options);
    texts->Preload(Request, weights);
    return true;
}

QByteArray FileBytes(const QString& path)
{
    if (path.isEmpty())
        return QByteArray();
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
    QList<QByteArray> raw;
    for (int i = 1; i < argc; ++i) {
        args.append(QFile::decodeName(argv[i]));
        raw.append(QByteArray(argv[i]));
    }
    // "merge" joins the JSON reports of shards instead of analysing.
    const bool merging = !args.isEmpty() && args.first() == QLatin1String("merge");
    if (merging) {
        args.removeFirst();
        raw.removeFirst();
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
    const Layout base = ActiveLayout();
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
    // The text report prints the result text as it stands; only --ng-only picks findings out,
    // or a suppression or baseline that may take some out.
    const bool needFindings = options.format != OutputFormat::Text || options.ngOnly;
    const bool streamed = options.format == OutputFormat::Text || options.format == OutputFormat::Gcc;
    SettingsTexts texts;
    // Everything the reports read from the settings, read now while the file is at hand.
    if (!LoadTheSettings(options.settingsFile, base, &texts, assess, options))
        return 2;
    if (merging)
        return MergeShards(options, texts);

    // Loaded once here; every worker inherits it.
    if (!dlopen(QFile::encodeName(LibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL)) {
        PrintError(QStringLiteral("解析ライブラリを読み込めません: ") + QString::fromLocal8Bit(dlerror()));
        return 2;
    }

    const CollectedInputs collected = CollectInputs(options.inputBytes, options.excludes);
    QList<InputFile> files = collected.files;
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
    // A change that touches no .c file, or a share left empty, has nothing to fail on.
    if (!options.changedSince.isEmpty() && !KeepChanged(options.changedSince, &files, &error))
        return UsageError(error);
    if (options.shardCount > 0)
        files = TakeShard(files, options.shardIndex, options.shardCount);
    if (files.isEmpty() && !options.quiet)
        PrintError(options.changedSince.isEmpty() ? QStringLiteral("この分担に .c ファイルはありません。")
                                                  : QStringLiteral("変更された .c ファイルはありません。"));
    Adoption adoption(options);
    if (!adoption.Start(&error))
        return UsageError(error);
    // Files under one settings file run together; a veltro.ini beside them loads its own.
    const QList<SettingsGroup> groups = GroupBySettings(files, options.settingsFile);

    std::FILE* out = stdout;
    OutputFile outputFile;
    if (!options.output.isEmpty()) {
        QList<QByteArray> walked;
        for (const InputFile& file : files)
            walked.append(file.bytes);
        if (IsOneOf(output, walked))
            return UsageError(QStringLiteral("--output が入力と同じファイルです: ") + options.output);
        QList<QByteArray> projectSettings;
        for (const SettingsGroup& group : groups)
            if (!group.settingsFile.isEmpty())
                projectSettings.append(QFile::encodeName(QFileInfo(group.settingsFile).absoluteFilePath()));
        if (IsOneOf(output, projectSettings))
            return UsageError(QStringLiteral("--output が入力または設定ファイルと同じファイルです: ") + options.output);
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

    // Every group's items are known first: the SARIF rules precede the first result.
    std::vector<std::unique_ptr<SettingsTexts>> ownTexts;
    AnalysisRequest allItems{};
    for (const SettingsGroup& group : groups) {
        ownTexts.push_back(group.settingsFile == options.settingsFile ? nullptr : std::make_unique<SettingsTexts>());
        if (!LoadTheSettings(group.settingsFile, base, ownTexts.back() ? ownTexts.back().get() : &texts, assess,
                             options))
            return 2;
        AddItems(&allItems, Request);
    }
    std::unique_ptr<ReportSpool> spool;
    if (!streamed)
        spool = std::make_unique<ReportSpool>(options.format, texts, allItems);

    WorkerSettings settings;
    settings.jobs = options.jobs > 0 ? options.jobs : CoreCount();
    settings.timeoutSeconds = options.timeoutSeconds;
    settings.encoding = options.encoding;
    settings.strictUnmappable = options.strictUnmappable;
    settings.keepSource = options.format == OutputFormat::Html;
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
        if (options.verbose && !report.encoding.isEmpty())
            PrintError(report.file.display + QStringLiteral(": 文字コード ") + report.encoding);
        for (const QString& notice : report.notices)
            PrintError(report.file.display + QStringLiteral(": ") + notice);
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

    // The analysed copy the HTML page quotes is not kept in the cache.
    const bool cached = !options.noCache && options.format != OutputFormat::Html;
    const QString cacheFolder = options.cacheDir.isEmpty() ? DefaultCacheFolder() : options.cacheDir;
    ResultCache cache(cached ? cacheFolder : QString(), LibraryPath());
    int interruptSignal = 0;
    int cacheHits = 0;
    bool finished = true;
    for (size_t g = 0; g < static_cast<size_t>(groups.size()) && finished; ++g) {
        const SettingsGroup& group = groups[static_cast<qsizetype>(g)];
        groupTexts = ownTexts[g] ? ownTexts[g].get() : &texts;
        if (!LoadTheSettings(group.settingsFile, base, groupTexts, assess, options)) {
            outputFile.Discard();
            return 2;
        }
        groupSettings = QFileInfo(SettingsFilePath()).absoluteFilePath();
        if (options.verbose)
            PrintError(QStringLiteral("設定ファイル %1 (%2 ファイル)").arg(groupSettings).arg(group.files.size()));
        // The user's copy answers only for what it holds: the defaults weigh too.
        cache.SetContext(FileBytes(SettingsFilePath()) + '\0' + FileBytes(DefaultSettingsFilePath()), Request,
                         options.encoding, options.strictUnmappable);
        groupFiles = group.files;
        QList<InputFile> subset;
        for (int index : group.files)
            subset.append(files[index]);
        finished = RunCached(subset, cache, settings, callbacks, &interruptSignal, &cacheHits);
    }
    if (options.verbose && cache.enabled())
        PrintError(QStringLiteral("キャッシュ %1: %2 ファイルはキャッシュから、%3 ファイルを解析")
                       .arg(cacheFolder)
                       .arg(cacheHits)
                       .arg(files.size() - cacheHits));
    progress.Clear();
    if (!finished) {
        PrintError(QStringLiteral("中断しました。"));
        outputFile.Discard();
        return 128 + interruptSignal;
    }

    if (!adoption.Finish(&error)) {
        PrintError(error);
        outputFile.Discard();
        return 2;
    }
    const bool spooled = !spool || spool->Finish(out);
    const bool written =
        spooled && (out == stdout ? std::fflush(out) == 0 && !std::ferror(out) : outputFile.Commit());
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
    if (errors > 0 || !collected.errors.isEmpty())
        return 2;
    return findings > 0 || adoption.unmatched() > 0 ? 1 : 0;
}
