#include "run_phases.h"

#include "analysis_run.h"
#include "cache.h"
#include "exit_codes.h"
#include "formats.h"
#include "host.h"
#include "workers.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

const int kProgressTickMs = 250;

// The progress line: only on a terminal, erased before anything else is written there; with
// --progress, one line per file wherever standard error goes (the program's folder window
// reads them).
class Progress {
public:
    Progress(bool enabled, bool lines, int total)
        : enabled_(enabled && !lines),
          lines_(lines),
          total_(total),
          start_(MonotonicSeconds())
    {
        if (lines_)
            Line();
    }
    void Update(int done, int64_t findings)
    {
        done_ = done;
        findings_ = findings;
        if (lines_)
            Line();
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
    void Line() const
    {
        std::fprintf(stderr, "[%d/%d] 指摘 %lld 件  %.1f 秒\n", done_, total_, static_cast<long long>(findings_),
                     MonotonicSeconds() - start_);
        std::fflush(stderr);
    }

    bool enabled_;
    bool lines_;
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

// One run over the groups of files: the report's writer, the progress line and the reports that
// wait for the files before them.
class FileAnalysis {
public:
    FileAnalysis(RunState* run, RunTotals* totals)
        : run_(*run),
          options_(run->options),
          files_(run->files),
          totals_(*totals),
          progress_(!options_.quiet && isatty(STDERR_FILENO), options_.progressLines, static_cast<int>(files_.size())),
          waiting_(static_cast<size_t>(files_.size()))
    {
    }

    // Every group's settings are read first, for the items of the whole run: the SARIF rules
    // precede the first result.
    bool LoadEveryGroup()
    {
        for (const SettingsGroup& group : run_.groups) {
            groupSettings_.push_back(std::make_unique<Settings>());
            ownTexts_.push_back(group.settingsFile == options_.settingsFile ? nullptr
                                                                            : std::make_unique<SettingsTexts>());
            if (!LoadTheSettings(group.settingsFile, run_.base, groupSettings_.back().get(),
                                 TextsOf(ownTexts_.size() - 1), run_.assess, options_))
                return false;
            AddItems(&allItems_, groupSettings_.back()->Request);
        }
        return true;
    }

    void StartReport()
    {
        ReportContext context;
        context.out = run_.out;
        context.texts = &run_.texts;
        context.items = allItems_;
        context.ngOnly = options_.ngOnly;
        context.nameFiles = files_.size() > 1;
        context.previous = options_.compare.isEmpty() ? nullptr : &run_.previous;
        run_.writer = run_.format.writer(context);
    }

    // Group after group, each with its own settings; kGoOn, or the code to exit with.
    int AnalyseGroups()
    {
        // The cache keeps no analysed copy to quote from.
        const bool cached = !options_.noCache && !run_.format.Needs(kNeedsSourceLines);
        const QString cacheFolder = options_.cacheDir.isEmpty() ? DefaultCacheFolder() : options_.cacheDir;
        ResultCache cache(cached ? cacheFolder : QString(), LibraryFile(run_.base), options_.cacheDir.isEmpty());
        if (!cache.refusal().isEmpty() && !options_.quiet)
            PrintError(QStringLiteral("キャッシュを使いません: ") + cache.refusal());
        WorkerSettings settings = Workers();
        WorkerCallbacks callbacks;
        callbacks.tickMs = kProgressTickMs;
        callbacks.tick = [this] { progress_.Draw(); };
        callbacks.done = [this](int groupIndex, WorkerOutcome& outcome) { Done(groupIndex, outcome); };
        int interruptSignal = 0;
        int cacheHits = 0;
        bool finished = true;
        for (size_t g = 0; g < static_cast<size_t>(run_.groups.size()) && finished; ++g) {
            StartGroup(g, &cache, &settings);
            QList<InputFile> subset;
            for (int index : groupFiles_)
                subset.append(files_[index]);
            finished = RunCached(subset, cache, settings, callbacks, &interruptSignal, &cacheHits);
        }
        if (options_.verbose && cache.enabled())
            PrintError(QStringLiteral("キャッシュ %1: %2 ファイルはキャッシュから、%3 ファイルを解析")
                           .arg(cacheFolder)
                           .arg(cacheHits)
                           .arg(files_.size() - cacheHits));
        progress_.Clear();
        if (!finished) {
            PrintError(QStringLiteral("中断しました。"));
            run_.outputFile.Discard();
            return kSignalExitBase + interruptSignal;
        }
        return kGoOn;
    }

private:
    // The cache and the workers take the group's own settings, loaded by LoadEveryGroup.
    void StartGroup(size_t g, ResultCache* cache, WorkerSettings* settings)
    {
        const SettingsGroup& group = run_.groups[static_cast<qsizetype>(g)];
        const Settings& own = *groupSettings_[g];
        groupTexts_ = TextsOf(g);
        // The texts every group shares (the spooled reports') read what they lack from the group being run.
        run_.texts.ReadFrom(own);
        const SettingsFiles read = own.Files();
        groupFile_ = QFileInfo(read.file).absoluteFilePath();
        if (options_.verbose)
            PrintError(QStringLiteral("設定ファイル %1 (%2 ファイル)").arg(groupFile_).arg(group.files.size()));
        cache->SetContext(SettingsBytes(read), own.Request, options_.encoding, options_.strictUnmappable);
        settings->request = own.Request;
        groupFiles_ = group.files;
    }

    // Groups under the command line's settings file share the run's texts.
    SettingsTexts* TextsOf(size_t group) { return ownTexts_[group] ? ownTexts_[group].get() : &run_.texts; }

    WorkerSettings Workers()
    {
        WorkerSettings settings;
        settings.jobs = options_.jobs > 0 ? options_.jobs : CoreCount();
        totals_.jobs = settings.jobs;
        settings.timeoutSeconds = options_.timeoutSeconds;
        settings.encoding = options_.encoding;
        settings.strictUnmappable = options_.strictUnmappable;
        settings.keepSource = run_.format.Needs(kNeedsSourceLines);
        settings.libraryPath = QFileInfo(LibraryFile(run_.base)).absoluteFilePath();
        return settings;
    }

    // A file's outcome, in completion order: its report, what it says on standard error, and
    // the report's turn.
    void Done(int groupIndex, WorkerOutcome& outcome)
    {
        const int index = groupFiles_[groupIndex];
        totals_.peakKb = std::max(totals_.peakKb, outcome.peakKb);
        const bool wanted = run_.adoption.Wants(files_[index]);
        FileReport report = MakeReport(files_[index], outcome, *groupTexts_, run_.assess, run_.needFindings || wanted);
        report.settingsFile = groupFile_;
        run_.adoption.Apply(&report);
        progress_.Clear();
        Tell(report);
        if (totals_.Add(report, options_.failUnder))
            PrintError(BelowScoreText(report, options_.failUnder));
        if (!run_.format.Needs(kNeedsResultText) && report.ok)
            report.resultText.clear();  // only an error shows it
        if (run_.format.Needs(kWritesAsFinished)) {
            run_.writer->Add(report);
            std::fflush(run_.out);
        } else {
            waiting_[static_cast<size_t>(index)] = std::move(report);
            WriteInOrder();
        }
        progress_.Update(++done_, totals_.findings);
    }

    void Tell(const FileReport& report) const
    {
        if (options_.verbose && !report.encoding.isEmpty())
            PrintError(report.file.display + QStringLiteral(": 文字コード ") + report.encoding);
        for (const QString& notice : report.notices)
            PrintError(report.file.display + QStringLiteral(": ") + notice);
        if (!report.ok)
            PrintError(report.file.display + QStringLiteral(": ") + report.message);
    }

    // Every format is written in input order as soon as the next file is in.
    void WriteInOrder()
    {
        while (next_ < files_.size() && waiting_[static_cast<size_t>(next_)]) {
            run_.writer->Add(*waiting_[static_cast<size_t>(next_)]);
            std::fflush(run_.out);
            waiting_[static_cast<size_t>(next_)].reset();
            ++next_;
        }
    }

    RunState& run_;
    const Options& options_;
    const QList<InputFile>& files_;
    RunTotals& totals_;
    Progress progress_;
    std::vector<std::unique_ptr<Settings>> groupSettings_;  // per group
    std::vector<std::unique_ptr<SettingsTexts>> ownTexts_;  // per group; null: the run's
    AnalysisRequest allItems_{};
    std::vector<std::optional<FileReport>> waiting_;  // by input index
    int next_ = 0;                                    // the next to write
    int done_ = 0;
    SettingsTexts* groupTexts_ = nullptr;  // the group under analysis
    QString groupFile_;
    QList<int> groupFiles_;
};

}  // namespace

int AnalyseFiles(RunState* run, RunTotals* totals)
{
    totals->started = MonotonicSeconds();
    FileAnalysis analysis(run, totals);
    if (!analysis.LoadEveryGroup())
        return kExitError;
    analysis.StartReport();
    return analysis.AnalyseGroups();
}
