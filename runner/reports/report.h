// One checked file as every output format sees it: the worker's outcome read once into items,
// findings, the score and the assessment, with the core doing all the scoring.
#ifndef VELTRO_CLI_REPORT_H
#define VELTRO_CLI_REPORT_H

#include "inputs.h"
#include "resultfile.h"
#include "scoring.h"
#include "settings.h"
#include "worker_outcome.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Why a finding is left out of the exit code and the text output.
enum class Hidden { No, InSource, Baseline };

// A finding as the result reader gave it, with what the team's suppressions made of it.
struct Finding : ResultFinding {
    Hidden hidden = Hidden::No;
};

struct ItemReport {
    int number;
    int count;                // as the library returned it
    QList<Finding> findings;  // from the result reader
};

struct FileReport {
    InputFile file;
    bool ok = false;        // analysed with status 0
    QString statusName;     // "ok", "read-failed", "crashed", ...
    QString message;        // what went wrong, empty when ok
    QByteArray resultText;  // the result file in UTF-8, every line ending in LF
    QByteArray source;      // the analysed copy (CP932), when the worker kept it
    QString encoding;       // the encoding assumed ("utf-8", ...), empty when never read
    QStringList notices;    // what the analysis had to change or could not see; no failure
    QList<ItemReport> items;
    ScoreResult score{};
    Assessment assessment;
    int64_t findings = 0;    // sum of the items' counts
    int64_t hidden = 0;      // findings suppressed in the source or by the baseline
    int refusal = 0;         // status "tokenize-failed": why the library refused the source (Refusal)
    bool baselined = false;  // not analysed, as the baseline records: reported, but no error of the run
    QString settingsFile;    // the settings file the file was analysed with
    // The analysed lines the findings point at, by number, for reports that quote them without
    // the copy: JSON carries them, so that a merged HTML page never reads a file again.
    QHash<int, QString> lines;
};

// Settings texts the reports need, read once per key: display names and advice weights, from
// the settings group they read from, which also gives the scoring weights. Without one, every
// text is empty and every weight 0 (the language server asks for neither).
class SettingsTexts {
public:
    void ReadFrom(const Settings& settings) { settings_ = &settings; }
    QString DisplayName(int item);
    QString RaderValue(const QString& key);  // "D00062"
    void Preload(const AnalysisRequest& request, bool weights);
    // What the run's results depend on besides the files (a digest of its settings, overrides
    // and modes): shards to be merged must agree on it.
    QString configuration;
    // The help page as an absolute file: URI when it is installed, else empty: where the
    // formats that link an item to its paragraph ("#item-N") point.
    QString helpPage;
    const RaderWeightTable& Weights() const;

private:
    QString Read(const QString& section, const QString& key);
    QHash<QString, QString> cache_;
    const Settings* settings_ = nullptr;
};

// findings: take each item's findings from the result reader (the text report without
// --ng-only prints that text as it stands and needs only the counts).
FileReport MakeReport(const InputFile& file, const WorkerOutcome& outcome, SettingsTexts& texts, bool assess,
                      bool findings = true);

// Each reported finding of a file in item order, with its item number: the loop of every writer
// that lists findings. Findings suppressed in the source or baselined are left out.
template <typename Visit> void ForEachReported(const FileReport& report, Visit&& visit)
{
    for (const ItemReport& item : report.items)
        for (const Finding& finding : item.findings)
            if (finding.hidden == Hidden::No)
                visit(item.number, finding);
}

// The line a format that needs one shows a finding on: a finding on the whole file (line 0)
// goes on line 1.
inline int ShownLine(const Finding& finding)
{
    return finding.line > 0 ? finding.line : 1;
}

// An analysed file that scores under `failUnder` (negative: no bound), and how that is said.
bool BelowScore(const FileReport& report, int failUnder);
QString BelowScoreText(const FileReport& report, int failUnder);

// What the files add up to, counted alike by a run and by merge: files not analysed (unless the
// baseline lists them), reported findings, files scoring under --fail-under.
struct RunCounts {
    int errors = 0;
    int64_t findings = 0;
    int belowScore = 0;
    // Counts one file; true when it scores under `failUnder`, which the caller tells.
    bool Add(const FileReport& report, int failUnder);
};

#endif
