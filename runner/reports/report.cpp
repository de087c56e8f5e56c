/*
 * Turns one worker outcome into the FileReport that every output format reads: status name,
 * message, encoding and notices for every file, then items, findings, score and assessment only
 * for a file analysed with status OK. SettingsTexts caches each settings text by section and key,
 * so display names and advice weights are read once however many files ask; Preload fills that
 * cache ahead. BelowScore and RunCounts::Add count reports alike for a run and a merge.
 */
#include "report.h"

#include "analysis_run.h"
#include "inifile.h"
#include "resultfile.h"
#include "scratch_folders.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// Maps the three encoding states onto a CopyProblem so that the copy's problem and notice texts
// can be reused; every other state gives CopyProblem::None.
SourceCopy CopyOf(const WorkerOutcome& outcome)
{
    SourceCopy copy;
    copy.problem = outcome.state == FileState::NotUtf8         ? CopyProblem::NotUtf8
                   : outcome.state == FileState::Unconvertible ? CopyProblem::Unconvertible
                   : outcome.state == FileState::Undecodable   ? CopyProblem::BadUnicode
                                                               : CopyProblem::None;
    copy.encoding = outcome.encoding;
    copy.line = outcome.line;
    copy.codePoint = outcome.codePoint;
    copy.replaced = outcome.replaced;
    copy.replacedLine = outcome.replacedLine;
    copy.replacedCode = outcome.replacedCode;
    copy.assumed = outcome.assumed;
    return copy;
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Analysed files are named by the library's status, with "unknown-status" for a status not listed;
// a read failure is "not-found" only for ENOENT. WorkerFailed ends up at "worker-failed" after the
// switch.
QString StatusName(const WorkerOutcome& outcome)
{
    switch (outcome.state) {
    case FileState::Analysed:
        switch (outcome.request.Status) {
        case VELTRO_STATUS_OK: return QStringLiteral("ok");
        case VELTRO_STATUS_TOKENIZE_FAILED: return QStringLiteral("tokenize-failed");
        case VELTRO_STATUS_NOTHING_REQUESTED: return QStringLiteral("nothing-requested");
        case VELTRO_STATUS_ITEM_FAILED: return QStringLiteral("item-failed");
        case VELTRO_STATUS_CONVERT_FAILED: return QStringLiteral("convert-failed");
        default: return QStringLiteral("unknown-status");
        }
    case FileState::ReadFailed:
        return outcome.readError == ENOENT ? QStringLiteral("not-found") : QStringLiteral("copy-failed");
    case FileState::NotUtf8: return QStringLiteral("not-utf8");
    case FileState::Unconvertible: return QStringLiteral("unconvertible");
    case FileState::Undecodable: return QStringLiteral("undecodable");
    case FileState::LibraryFailed: return QStringLiteral("library-failed");
    case FileState::Crashed: return QStringLiteral("crashed");
    case FileState::TimedOut: return QStringLiteral("timeout");
    case FileState::TempFolderFailed: return QStringLiteral("temp-folder-failed");
    case FileState::WorkerFailed: break;
    }
    return QStringLiteral("worker-failed");
}

QString ErrorMessage(const WorkerOutcome& outcome)
{
    switch (outcome.state) {
    case FileState::Analysed:
        // A tokenize failure with a refusal code gets the refusal's text and line after the status
        // text.
        if (outcome.request.Status == VELTRO_STATUS_TOKENIZE_FAILED && outcome.refusal != 0)
            return StatusMessage(outcome.request.Status).text + QLatin1Char(' ') +
                   RefusalText({outcome.line, static_cast<Refusal>(outcome.refusal)});
        // Empty only for an analysed file with status OK.
        return outcome.request.Status == VELTRO_STATUS_OK ? QString() : StatusMessage(outcome.request.Status).text;
    case FileState::ReadFailed:
        // A copy that cannot be written is a temporary-folder failure, not this.
        return ReadFailureText(outcome.readError);
    case FileState::NotUtf8:
    case FileState::Unconvertible:
    case FileState::Undecodable: return ProblemText(CopyOf(outcome));
    case FileState::LibraryFailed: return QStringLiteral("解析ライブラリを読み込めません。");
    case FileState::Crashed:
        // sigabbrev_np can give null for a number it does not know; "?" stands in then.
        return QStringLiteral("解析プロセスが異常終了しました (シグナル %1 %2)。")
            .arg(outcome.signal)
            .arg(QString::fromLocal8Bit(sigabbrev_np(outcome.signal) ? sigabbrev_np(outcome.signal) : "?"));
    case FileState::TimedOut: return QStringLiteral("解析が制限時間を超えたため中止しました。");
    case FileState::TempFolderFailed:
        return QStringLiteral("一時フォルダーに書き込めません: %1: %2")
            .arg(QFile::decodeName(FolderRoot()), SystemReason(outcome.error));
    case FileState::WorkerFailed: break;
    }
    // WorkerFailed: the errno text when one was kept, else the bare message.
    if (outcome.error != 0)
        return QStringLiteral("解析プロセスを動かせませんでした: ") + SystemReason(outcome.error);
    return QStringLiteral("解析プロセスを動かせませんでした。");
}

}  // namespace

QString SettingsTexts::Read(const QString& section, const QString& key)
{
    // Cache key "section/key": section "S" with key "K" is cached as "S/K".
    const QString id = section + QLatin1Char('/') + key;
    auto found = cache_.constFind(id);
    if (found != cache_.constEnd())
        return *found;
    // Without settings every text is empty. An empty value is cached as well, so a missing key is
    // not looked up twice.
    QString value = settings_ ? settings_->GetString(section, key) : QString();
    cache_.insert(id, value);
    return value;
}

QString SettingsTexts::DisplayName(int item)
{
    return Read(kNamesSection, ItemKey('N', item));
}

QString SettingsTexts::RaderValue(const QString& key)
{
    return Read(kWeightsSection, key);
}

const RaderWeightTable& SettingsTexts::Weights() const
{
    // A static zero table keeps the returned reference valid when no settings were given.
    static const RaderWeightTable none = {};
    return settings_ ? settings_->RaderWeight : none;
}

void SettingsTexts::Preload(const AnalysisRequest& request, bool weights)
{
    // Items run until the first zero item number or VELTRO_MAX_ITEMS. With weights, one advice key
    // per axis and item is also read, so later lookups hit the cache.
    for (int i = 0; i < VELTRO_MAX_ITEMS && request.ItemNo[i] != 0; ++i) {
        const int item = static_cast<int>(request.ItemNo[i]);
        DisplayName(item);
        if (weights)
            for (int axis = 0; axis < AXIS_COUNT; ++axis)
                RaderValue(ItemKey(AxisLetter(axis), item));
    }
}

FileReport MakeReport(const InputFile& file, const WorkerOutcome& outcome, SettingsTexts& texts, bool assess,
                      bool findings)
{
    FileReport report;
    report.file = file;
    report.statusName = StatusName(outcome);
    report.message = ErrorMessage(outcome);
    // ok needs both: an analysed file whose library status is OK.
    report.ok = outcome.state == FileState::Analysed && outcome.request.Status == VELTRO_STATUS_OK;
    if (outcome.state == FileState::Analysed && outcome.request.Status == VELTRO_STATUS_TOKENIZE_FAILED)
        report.refusal = outcome.refusal;

    report.resultText = outcome.resultText;
    report.source = outcome.source;
    // An encoding is named only when the file was read, either analysed or stopped by an encoding
    // problem. Otherwise it stays empty.
    const bool read = outcome.state == FileState::Analysed || CopyOf(outcome).problem != CopyProblem::None;
    if (read)
        report.encoding = QString::fromLatin1(EncodingName(outcome.encoding));
    // Notices are kept for failed files too, before the early return.
    if (outcome.assumed)
        report.notices.append(AssumedNotice(CopyOf(outcome)));
    if (outcome.replaced > 0)
        report.notices.append(ReplacedNotice(CopyOf(outcome)));
    if (outcome.nulLine > 0)
        report.notices.append(NulNotice(outcome.nulLine));
    // A failed file leaves here with no items, zero findings and a default score.
    if (!report.ok)
        return report;

    const AnalysisRequest& request = outcome.request;
    // items[i] matches request slot i, which is the index block.request uses below. findings is
    // the sum of the library's counts.
    for (int i = 0; i < VELTRO_MAX_ITEMS && request.ItemNo[i] != 0; ++i) {
        report.items.append({static_cast<int>(request.ItemNo[i]), request.NgCount[i], {}});
        report.findings += request.NgCount[i];
    }
    if (findings)
        for (ResultBlock& block : ReadResultBlocks(report.resultText, RequestedItems(request), ResultEncoding::Utf8))
            for (ResultFinding& finding : block.findings)
                report.items[block.request].findings.append(Finding{std::move(finding)});

    // The score uses the settings' weights (all zero without settings). The assessment looks up
    // advice through the same cache.
    report.score = ComputeScore(request, texts.Weights());
    if (assess)
        report.assessment = BuildAssessment(report.score.axisScore, request,
                                            [&texts](const QString& key) { return texts.RaderValue(key); });
    return report;
}

bool BelowScore(const FileReport& report, int failUnder)
{
    // A negative bound disables the check, and only OK files have a score. The comparison is
    // strict: with 60, a score of 59 is below and 60 is not.
    return failUnder >= 0 && report.ok && report.score.score < failUnder;
}

bool RunCounts::Add(const FileReport& report, int failUnder)
{
    // A failed file counts as an error unless the baseline lists it.
    errors += report.ok || report.baselined ? 0 : 1;
    // Only reported findings count: 5 findings with 2 hidden add 3.
    findings += report.findings - report.hidden;
    const bool below = BelowScore(report, failUnder);
    belowScore += below ? 1 : 0;
    return below;
}

QString BelowScoreText(const FileReport& report, int failUnder)
{
    return QStringLiteral("%1: 点数 %2 が --fail-under %3 に届きません。")
        .arg(report.file.display)
        .arg(report.score.score)
        .arg(failUnder);
}
