// veltro-check: the analysis for batch use and CI. It finds its settings and library like the
// program (layout.h) but never writes or seeds the settings, analyses the files in worker
// processes, each inside a private temporary folder, and never takes the program's
// single-instance lock.
#include "exit_codes.h"
#include "host.h"
#include "merge.h"
#include "options.h"
#include "run_phases.h"

#include <QFile>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

double CpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The report's end: the baseline recorded, the gathered formats written, the output committed,
// and the exit code from what the run found.
int FinishReport(RunState* run, const RunTotals& totals)
{
    QString error;
    if (!run->adoption.Finish(&error)) {
        PrintError(error);
        run->outputFile.Discard();
        return kExitError;
    }
    const bool finished = !run->writer || run->writer->Finish();
    QString reason;
    const bool written = CommitOutput(finished, &run->outputFile, &reason);
    if (run->options.stats) {
        rusage self, children;
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        std::fprintf(stderr,
                     "veltro-check: files %d, jobs %d, %.2f s, runner CPU %.2f s, workers CPU %.2f s, "
                     "peak worker memory %ld KiB, runner peak memory %ld KiB\n",
                     static_cast<int>(run->files.size()), totals.jobs, MonotonicSeconds() - totals.started,
                     CpuSeconds(self), CpuSeconds(children), totals.peakKb, self.ru_maxrss);
    }
    if (!written) {
        PrintError(OutputFailure(run->options.output, reason));
        return kExitError;
    }
    RunFailures failures;
    failures.findings = totals.findings;
    failures.unmatched = run->adoption.unmatched();
    failures.belowScore = totals.belowScore;
    failures.failUnder = run->options.failUnder >= 0;
    failures.baseline = !run->options.baseline.isEmpty();
    return ExitCodeFor(totals.errors > 0 || !run->collected.errors.isEmpty(), Fails(failures));
}

}  // namespace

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
    if (!(merging ? ParseMergeOptions(args, &options, &error, raw) : ParseOptions(args, &options, &error, raw)))
        return UsageError(error);
    if (options.help) {
        std::fputs(UsageText().constData(), stdout);
        return kExitClean;
    }
    if (options.version) {
        std::puts("veltro-check " VELTRO_VERSION);
        return kExitClean;
    }
    if (!CheckOverrides(options, &error))
        return UsageError(error);
    // A closed pipe ends the output with an error instead of killing the run mid-way.
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit fails the write that meets it, which then says why.
    std::signal(SIGXFSZ, SIG_IGN);

    RunState run(options);
    int exit = PrepareSettings(argv[0], &run);
    if (exit != kGoOn)
        return exit;
    if (merging)
        return MergeShards(run.options, run.texts);
    for (int (*phase)(RunState*) : {LoadAnalysisLibrary, GatherInputs, OpenOutput})
        if ((exit = phase(&run)) != kGoOn)
            return exit;
    RunTotals totals;
    if ((exit = AnalyseFiles(&run, &totals)) != kGoOn)
        return exit;
    return FinishReport(&run, totals);
}
