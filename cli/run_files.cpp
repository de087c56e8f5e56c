#include "run_phases.h"

#include "analysis_run.h"
#include "cache.h"
#include "formats.h"
#include "host.h"
#include "settings_file.h"
#include "tables.h"
#include "workers.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

const int kProgressTickMs = 250;

// The progress line: only on a terminal, erased before anything else is written there.
class Progress {
public:
    Progress(bool enabled, int total) : enabled_(enabled), total_(total), start_(MonotonicSeconds()) {}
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
                     MonotonicSeconds() - start_);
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

}  // namespace

int AnalyseFiles(RunState* run, RunTotals* totals)
{
    const Options& options = run->options;
    const QList<InputFile>& files = run->files;
    totals->started = MonotonicSeconds();
    Progress progress(!options.quiet && isatty(STDERR_FILENO), static_cast<int>(files.size()));
    std::vector<std::optional<FileReport>> reports(static_cast<size_t>(files.size()));
    int done = 0;
    int nextText = 0;

    // Every group's items are known first: the SARIF rules precede the first result.
    std::vector<std::unique_ptr<SettingsTexts>> ownTexts;
    AnalysisRequest allItems{};
    for (const SettingsGroup& group : run->groups) {
        ownTexts.push_back(group.settingsFile == options.settingsFile ? nullptr : std::make_unique<SettingsTexts>());
        SettingsTexts* own = ownTexts.back() ? ownTexts.back().get() : &run->texts;
        if (!LoadTheSettings(group.settingsFile, run->base, own, run->assess, options))
            return kExitError;
        AddItems(&allItems, Request);
    }
    ReportContext context;
    context.out = run->out;
    context.texts = &run->texts;
    context.items = allItems;
    context.ngOnly = options.ngOnly;
    context.nameFiles = files.size() > 1;
    run->writer = run->format.writer(context);
    ReportWriter& writer = *run->writer;

    WorkerSettings settings;
    settings.jobs = options.jobs > 0 ? options.jobs : CoreCount();
    totals->jobs = settings.jobs;
    settings.timeoutSeconds = options.timeoutSeconds;
    settings.encoding = options.encoding;
    settings.strictUnmappable = options.strictUnmappable;
    settings.keepSource = run->format.Needs(kNeedsSourceLines);
    SettingsTexts* groupTexts = &run->texts;
    QString groupSettings;
    QList<int> groupFiles;
    WorkerCallbacks callbacks;
    callbacks.tickMs = kProgressTickMs;
    callbacks.tick = [&] { progress.Draw(); };
    callbacks.done = [&](int groupIndex, WorkerOutcome& outcome) {
        const int index = groupFiles[groupIndex];
        totals->peakKb = std::max(totals->peakKb, outcome.peakKb);
        const bool wanted = run->adoption.Wants(files[index]);
        FileReport report = MakeReport(files[index], outcome, *groupTexts, run->assess, run->needFindings || wanted);
        report.settingsFile = groupSettings;
        run->adoption.Apply(&report);
        progress.Clear();
        if (options.verbose && !report.encoding.isEmpty())
            PrintError(report.file.display + QStringLiteral(": 文字コード ") + report.encoding);
        for (const QString& notice : report.notices)
            PrintError(report.file.display + QStringLiteral(": ") + notice);
        if (!report.ok) {
            ++totals->errors;
            PrintError(report.file.display + QStringLiteral(": ") + report.message);
        }
        totals->findings += report.findings - report.hidden;
        if (!run->format.Needs(kNeedsResultText) && report.ok)
            report.resultText.clear();  // only an error shows it
        reports[static_cast<size_t>(index)] = std::move(report);
        // Every format is written in input order as soon as the next file is in.
        while (nextText < files.size() && reports[static_cast<size_t>(nextText)]) {
            const FileReport& next = *reports[static_cast<size_t>(nextText)];
            writer.Add(next);
            std::fflush(run->out);
            reports[static_cast<size_t>(nextText)].reset();
            ++nextText;
        }
        progress.Update(++done, totals->findings);
    };

    // The cache keeps no analysed copy to quote from.
    const bool cached = !options.noCache && !run->format.Needs(kNeedsSourceLines);
    const QString cacheFolder = options.cacheDir.isEmpty() ? DefaultCacheFolder() : options.cacheDir;
    ResultCache cache(cached ? cacheFolder : QString(), LibraryPath(), options.cacheDir.isEmpty());
    if (!cache.refusal().isEmpty() && !options.quiet)
        PrintError(QStringLiteral("キャッシュを使いません: ") + cache.refusal());
    int interruptSignal = 0;
    int cacheHits = 0;
    bool finished = true;
    for (size_t g = 0; g < static_cast<size_t>(run->groups.size()) && finished; ++g) {
        const SettingsGroup& group = run->groups[static_cast<qsizetype>(g)];
        groupTexts = ownTexts[g] ? ownTexts[g].get() : &run->texts;
        if (!LoadTheSettings(group.settingsFile, run->base, groupTexts, run->assess, options)) {
            run->outputFile.Discard();
            return kExitError;
        }
        groupSettings = QFileInfo(SettingsFilePath()).absoluteFilePath();
        if (options.verbose)
            PrintError(QStringLiteral("設定ファイル %1 (%2 ファイル)").arg(groupSettings).arg(group.files.size()));
        cache.SetContext(SettingsBytes(), Request, options.encoding, options.strictUnmappable);
        settings.request = Request;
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
        run->outputFile.Discard();
        return kSignalExitBase + interruptSignal;
    }
    return kGoOn;
}
