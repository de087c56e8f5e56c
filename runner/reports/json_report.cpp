/*
 * Reads a veltro-check JSON report back into FileReports and checks that it agrees with itself.
 * ReadJsonReport checks the tool name and, unless the caller accepts any version, the version. It
 * then turns each file object into a report with ReportFrom and compares the stated summary with
 * one rebuilt through ReportSummary::Add. ReportFrom refuses counts that are not whole and
 * non-negative, and item counts that differ from their listed findings. For analysed files it also
 * refuses totals that do not add up and scores out of range. Reports reach *reports only after the
 * whole document passes, so a failure leaves the list as it was.
 */
#include "json_report.h"

#include "finding_list.h"
#include "json_report_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <climits>
#include <limits>
#include <utility>

namespace {

Hidden HiddenFrom(const QString& name)
{
    // Any name other than the two hidden ones, an absent key included, means not hidden.
    return name == JsonKey::kHiddenInSource   ? Hidden::InSource
           : name == JsonKey::kHiddenBaseline ? Hidden::Baseline
                                              : Hidden::No;
}

// A count the shard states: a whole number, never below zero.
bool Count(const QJsonValue& value, qint64* count)
{
    // A non-number is refused by isDouble. The round trip through qint64 refuses fractions: 2.5
    // becomes 2, which no longer equals 2.5.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number != static_cast<double>(static_cast<qint64>(number)))
        return false;
    *count = static_cast<qint64>(number);
    return true;
}

QString Inconsistent(const QString& path)
{
    return QStringLiteral("件数が正しくありません (負の数、または指摘の数と合いません): ") + path;
}

// One file of a shard, as a report again; false with *error set when its counts are negative or
// do not add up.
bool ReportFrom(const QJsonObject& file, FileReport* out, QString* error)
{
    FileReport report;
    report.file.display = file[JsonKey::kPath].toString();
    const QString pathBytes = file[JsonKey::kPathBytes].toString();
    // When present, the percent-encoded path bytes keep a given path that is not UTF-8; otherwise
    // the display path's UTF-8 is used.
    report.file.given =
        pathBytes.isEmpty() ? report.file.display.toUtf8() : QByteArray::fromPercentEncoding(pathBytes.toLatin1());
    // The files are named as the run named them: the merge runs where the shards ran.
    report.file.bytes = AbsoluteInput(report.file.given);
    report.file.absolute = DisplayName(report.file.bytes);
    qint64 order = 0;
    // An order above INT_MAX would not fit the int field.
    if (report.file.display.isEmpty() || report.file.given.isEmpty() || !Count(file[JsonKey::kOrder], &order) ||
        order > INT_MAX) {
        *error = QStringLiteral("ファイルの記録が正しくありません: ") + report.file.display;
        return false;
    }
    report.file.order = static_cast<int>(order);
    report.statusName = file[JsonKey::kStatus].toString();
    report.message = file[JsonKey::kMessage].toString();
    report.settingsFile = file[JsonKey::kSettings].toString();
    report.encoding = file[JsonKey::kEncoding].toString();
    for (const QJsonValue& notice : file[JsonKey::kNotices].toArray())
        report.notices.append(notice.toString());
    report.ok = report.statusName == JsonKey::kStatusOk;
    // For an analysed file the suppressed key holds a count, so it is read as a baseline mark only
    // when the file was not analysed.
    report.baselined = !report.ok && HiddenFrom(file[JsonKey::kSuppressed].toString()) == Hidden::Baseline;
    HiddenCounts hidden;
    for (const QJsonValue& value : file[JsonKey::kItems].toArray()) {
        qint64 number = 0, count = 0;
        const QJsonArray findings = value[JsonKey::kFindings].toArray();
        // The result reader counts what the library counts: every finding is listed.
        if (!Count(value[JsonKey::kNumber], &number) || !Count(value[JsonKey::kCount], &count) || number > INT_MAX ||
            count > INT_MAX || count != findings.size()) {
            *error = Inconsistent(report.file.display);
            return false;
        }
        ItemReport item{static_cast<int>(number), static_cast<int>(count), {}};
        for (const QJsonValue& f : findings) {
            Finding finding;
            qint64 line = 0;
            // A null line stays 0, meaning a whole-file finding; any other value must be a count.
            if (!f[JsonKey::kLine].isNull() && (!Count(f[JsonKey::kLine], &line) || line > INT_MAX)) {
                *error = Inconsistent(report.file.display);
                return false;
            }
            finding.line = static_cast<int>(line);
            finding.message = f[JsonKey::kMessage].toString();
            finding.hidden = HiddenFrom(f[JsonKey::kSuppressed].toString());
            // Text is stored per line number, so findings on one line share a single entry, the
            // last one written.
            if (f.toObject().contains(JsonKey::kText))
                report.lines.insert(finding.line, f[JsonKey::kText].toString());
            item.findings.append(finding);
            // These running totals feed the per-file check below and the summary check through
            // ReportSummary.
            report.hidden += finding.hidden != Hidden::No ? 1 : 0;
            hidden.inSource += finding.hidden == Hidden::InSource ? 1 : 0;
            hidden.baseline += finding.hidden == Hidden::Baseline ? 1 : 0;
        }
        report.findings += item.count;
        report.items.append(item);
    }
    // Only analysed files carry these totals. Example: 5 findings with 2 hidden require reported
    // to be 3.
    if (report.ok) {
        qint64 findings = 0, reported = 0, inSource = 0, baselined = 0;
        if (!Count(file[JsonKey::kFindings], &findings) || !Count(file[JsonKey::kReported], &reported) ||
            !Count(file[JsonKey::kSuppressed], &inSource) || !Count(file[JsonKey::kBaselined], &baselined) ||
            findings != report.findings || reported != report.findings - report.hidden || inSource != hidden.inSource ||
            baselined != hidden.baseline) {
            *error = Inconsistent(report.file.display);
            return false;
        }
    }
    // What the scoring can give: whole axis values of 0 up to 16 bits (weights below zero raise
    // an axis past 100, nothing lowers one under 0), and their mean, rounded down.
    const auto scoreValue = [](const QJsonValue& value, qint64* out) {
        return Count(value, out) && *out <= std::numeric_limits<int16_t>::max();
    };
    const QJsonArray axes = file[JsonKey::kAxes].toArray();
    qint64 score = 0;
    // An analysed file needs exactly AXIS_COUNT axes and a score; a file not analysed may have
    // fewer axes and keeps score 0.
    if (report.ok && (axes.size() != AXIS_COUNT || !scoreValue(file[JsonKey::kScore], &score))) {
        *error = QStringLiteral("点数が正しくありません: ") + report.file.display;
        return false;
    }
    // Axes beyond AXIS_COUNT are never read.
    for (int axis = 0; axis < AXIS_COUNT && axis < axes.size(); ++axis) {
        qint64 value = 0;
        if (!scoreValue(axes[axis][JsonKey::kValue], &value)) {
            *error = QStringLiteral("点数が正しくありません: ") + report.file.display;
            return false;
        }
        report.score.axisScore[axis] = static_cast<int16_t>(value);
    }
    report.score.score = static_cast<int>(score);
    report.assessment.text = file[JsonKey::kAssessment].toString();
    *out = report;
    return true;
}

// The summary a shard states must be its files' own.
bool SummaryAgrees(const QJsonObject& summary, const QList<FileReport>& reports)
{
    using namespace JsonKey;
    ReportSummary expected;
    for (const FileReport& report : reports)
        expected.Add(report);
    // Every key must hold a count equal to the rebuilt one. Here suppressed counts findings,
    // unlike a file's status-dependent key.
    const std::pair<QLatin1String, qint64> counts[] = {{kFiles, expected.files},
                                                       {kErrors, expected.errors},
                                                       {kFindings, expected.findings},
                                                       {kReported, expected.reported},
                                                       {kSuppressed, expected.suppressed},
                                                       {kBaselined, expected.baselined},
                                                       {kErrorsBaselined, expected.errorsBaselined}};
    for (const auto& [key, value] : counts) {
        qint64 stated = 0;
        if (!Count(summary[key], &stated) || stated != value)
            return false;
    }
    return true;
}

}  // namespace

bool ReadJsonReport(const QByteArray& json, QList<FileReport>* reports, QString* configuration, QString* error,
                    QString* anyVersion)
{
    QJsonParseError parse;
    // A failed parse or a document that is not an object gives an empty object, so the tool-name
    // check fails too.
    const QJsonObject root = QJsonDocument::fromJson(json, &parse).object();
    if (parse.error != QJsonParseError::NoError ||
        root[JsonKey::kTool][JsonKey::kName].toString() != JsonKey::kToolName) {
        *error = QStringLiteral("veltro-check の JSON の報告ではありません");
        return false;
    }
    // Another version may count, name or identify findings otherwise.
    const QString version = root[JsonKey::kTool][JsonKey::kVersion].toString();
    // With anyVersion the version is only handed back; without it, only this build's version is
    // accepted.
    if (anyVersion)
        *anyVersion = version;
    else if (version != QLatin1String(VELTRO_VERSION)) {
        *error = QStringLiteral("veltro-check %1 の報告です (まとめられるのは %2 の報告だけです)")
                     .arg(version, QLatin1String(VELTRO_VERSION));
        return false;
    }
    *configuration = root[JsonKey::kConfiguration].toString();
    QList<FileReport> files;
    for (const QJsonValue& file : root[JsonKey::kFiles].toArray()) {
        FileReport report;
        if (!ReportFrom(file.toObject(), &report, error))
            return false;
        files.append(report);
    }
    if (!SummaryAgrees(root[JsonKey::kSummary].toObject(), files)) {
        *error = QStringLiteral("summary の件数がファイルの件数と合いません");
        return false;
    }
    *reports += files;
    return true;
}
