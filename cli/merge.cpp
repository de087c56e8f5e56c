#include "merge.h"

#include "exit_codes.h"
#include "file_policy.h"
#include "finding_list.h"
#include "formats.h"
#include "output_file.h"
#include "output_formats.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>

namespace {

Hidden HiddenFrom(const QString& name)
{
    return name == u"inSource" ? Hidden::InSource : name == u"baseline" ? Hidden::Baseline : Hidden::No;
}

// A count the shard states: a whole number, never below zero.
bool Count(const QJsonValue& value, qint64* count)
{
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
    report.file.display = file[QLatin1String("path")].toString();
    const QString pathBytes = file[QLatin1String("pathBytes")].toString();
    report.file.given =
        pathBytes.isEmpty() ? report.file.display.toUtf8() : QByteArray::fromPercentEncoding(pathBytes.toLatin1());
    // The files are named as the run named them: the merge runs where the shards ran.
    report.file.bytes = AbsoluteInput(report.file.given);
    report.file.absolute = DisplayName(report.file.bytes);
    qint64 order = 0;
    if (report.file.display.isEmpty() || report.file.given.isEmpty() || !Count(file[QLatin1String("order")], &order) ||
        order > INT_MAX) {
        *error = QStringLiteral("ファイルの記録が正しくありません: ") + report.file.display;
        return false;
    }
    report.file.order = static_cast<int>(order);
    report.statusName = file[QLatin1String("status")].toString();
    report.message = file[QLatin1String("message")].toString();
    report.settingsFile = file[QLatin1String("settings")].toString();
    report.encoding = file[QLatin1String("encoding")].toString();
    for (const QJsonValue& notice : file[QLatin1String("notices")].toArray())
        report.notices.append(notice.toString());
    report.ok = report.statusName == u"ok";
    report.baselined = !report.ok && HiddenFrom(file[QLatin1String("suppressed")].toString()) == Hidden::Baseline;
    HiddenCounts hidden;
    for (const QJsonValue& value : file[QLatin1String("items")].toArray()) {
        qint64 number = 0, count = 0;
        const QJsonArray findings = value[QLatin1String("findings")].toArray();
        // The result reader counts what the library counts: every finding is listed.
        if (!Count(value[QLatin1String("number")], &number) || !Count(value[QLatin1String("count")], &count) ||
            number > INT_MAX || count > INT_MAX || count != findings.size()) {
            *error = Inconsistent(report.file.display);
            return false;
        }
        ItemReport item{static_cast<int>(number), static_cast<int>(count), {}};
        for (const QJsonValue& f : findings) {
            Finding finding;
            qint64 line = 0;
            if (!f[QLatin1String("line")].isNull() && (!Count(f[QLatin1String("line")], &line) || line > INT_MAX)) {
                *error = Inconsistent(report.file.display);
                return false;
            }
            finding.line = static_cast<int>(line);
            finding.message = f[QLatin1String("message")].toString();
            finding.hidden = HiddenFrom(f[QLatin1String("suppressed")].toString());
            if (f.toObject().contains(QLatin1String("text")))
                report.lines.insert(finding.line, f[QLatin1String("text")].toString());
            item.findings.append(finding);
            report.hidden += finding.hidden != Hidden::No ? 1 : 0;
            hidden.inSource += finding.hidden == Hidden::InSource ? 1 : 0;
            hidden.baseline += finding.hidden == Hidden::Baseline ? 1 : 0;
        }
        report.findings += item.count;
        report.items.append(item);
    }
    if (report.ok) {
        qint64 findings = 0, reported = 0, inSource = 0, baselined = 0;
        if (!Count(file[QLatin1String("findings")], &findings) || !Count(file[QLatin1String("reported")], &reported) ||
            !Count(file[QLatin1String("suppressed")], &inSource) ||
            !Count(file[QLatin1String("baselined")], &baselined) || findings != report.findings ||
            reported != report.findings - report.hidden || inSource != hidden.inSource ||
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
    const QJsonArray axes = file[QLatin1String("axes")].toArray();
    qint64 score = 0;
    if (report.ok && (axes.size() != AXIS_COUNT || !scoreValue(file[QLatin1String("score")], &score))) {
        *error = QStringLiteral("点数が正しくありません: ") + report.file.display;
        return false;
    }
    for (int axis = 0; axis < AXIS_COUNT && axis < axes.size(); ++axis) {
        qint64 value = 0;
        if (!scoreValue(axes[axis][QLatin1String("value")], &value)) {
            *error = QStringLiteral("点数が正しくありません: ") + report.file.display;
            return false;
        }
        report.score.axisScore[axis] = static_cast<int16_t>(value);
    }
    report.score.score = static_cast<int>(score);
    report.assessment.text = file[QLatin1String("assessment")].toString();
    *out = report;
    return true;
}

// The summary a shard states must be its files' own.
bool SummaryAgrees(const QJsonObject& summary, const QList<FileReport>& reports)
{
    qint64 errors = 0, errorsBaselined = 0, findings = 0, reported = 0;
    HiddenCounts hidden;
    for (const FileReport& report : reports) {
        errors += report.ok ? 0 : 1;
        errorsBaselined += report.baselined ? 1 : 0;
        findings += report.findings;
        reported += report.findings - report.hidden;
        const HiddenCounts counts = CountHidden(report);
        hidden.inSource += counts.inSource;
        hidden.baseline += counts.baseline;
    }
    const qint64 expected[] = {reports.size(),  errors,          findings,       reported,
                               hidden.inSource, hidden.baseline, errorsBaselined};
    const char* keys[] = {"files", "errors", "findings", "reported", "suppressed", "baselined", "errorsBaselined"};
    for (size_t k = 0; k < sizeof keys / sizeof keys[0]; ++k) {
        qint64 stated = 0;
        if (!Count(summary[QLatin1String(keys[k])], &stated) || stated != expected[k])
            return false;
    }
    return true;
}

}  // namespace

bool ReadJsonReport(const QByteArray& json, QList<FileReport>* reports, QString* configuration, QString* error,
                    QString* anyVersion)
{
    QJsonParseError parse;
    const QJsonObject root = QJsonDocument::fromJson(json, &parse).object();
    if (parse.error != QJsonParseError::NoError ||
        root[QLatin1String("tool")][QLatin1String("name")].toString() != u"veltro-check") {
        *error = QStringLiteral("veltro-check の JSON の報告ではありません");
        return false;
    }
    // Another version may count, name or identify findings otherwise.
    const QString version = root[QLatin1String("tool")][QLatin1String("version")].toString();
    if (anyVersion)
        *anyVersion = version;
    else if (version != QLatin1String(VELTRO_VERSION)) {
        *error = QStringLiteral("veltro-check %1 の報告です (まとめられるのは %2 の報告だけです)")
                     .arg(version, QLatin1String(VELTRO_VERSION));
        return false;
    }
    *configuration = root[QLatin1String("configuration")].toString();
    QList<FileReport> files;
    for (const QJsonValue& file : root[QLatin1String("files")].toArray()) {
        FileReport report;
        if (!ReportFrom(file.toObject(), &report, error))
            return false;
        files.append(report);
    }
    if (!SummaryAgrees(root[QLatin1String("summary")].toObject(), files)) {
        *error = QStringLiteral("summary の件数がファイルの件数と合いません");
        return false;
    }
    *reports += files;
    return true;
}

int MergeShards(const Options& options, SettingsTexts& texts)
{
    const auto fail = [](const QString& path, const QString& error) {
        std::fprintf(stderr, "veltro-check: %s: %s\n", EscapeControls(path).toUtf8().constData(),
                     EscapeControls(error).toUtf8().constData());
        return kExitError;
    };
    // Everything reported comes from the shards: no file named in them is ever read.
    QList<FileReport> reports;
    QString configuration;
    QString firstShard;
    QHash<QString, QString> shardOf;  // a file's path, the shard it came from
    QHash<int, QString> orderOf;
    for (const QString& path : options.inputs) {
        QByteArray bytes;
        QString reason;
        if (!ReadDataFile(QFile::encodeName(path), kReportFileLimit, &bytes, &reason))
            return fail(path, QStringLiteral("読めません: ") + reason);
        QList<FileReport> shard;
        QString shardConfiguration;
        QString error;
        if (!ReadJsonReport(bytes, &shard, &shardConfiguration, &error))
            return fail(path, error);
        if (firstShard.isEmpty()) {
            firstShard = path;
            configuration = shardConfiguration;
        } else if (shardConfiguration != configuration) {
            return fail(
                path,
                QStringLiteral("%1 と設定 (設定ファイル、項目、上限、文字コードの指定) が違います").arg(firstShard));
        }
        for (const FileReport& report : shard) {
            const QString other = shardOf.value(report.file.display);
            if (!other.isEmpty())
                return fail(path, QStringLiteral("%1 は %2 にもあります (同じファイルを 2 度まとめることはできません)")
                                      .arg(report.file.display, other));
            // Shards of one run number their files apart.
            const QString sameOrder = orderOf.value(report.file.order);
            if (!sameOrder.isEmpty())
                return fail(path,
                            QStringLiteral("%1 と同じ順番 (order) のファイルが %2 にあります (別の実行の分担です)")
                                .arg(report.file.display, sameOrder));
            shardOf.insert(report.file.display, path);
            orderOf.insert(report.file.order, path);
        }
        reports += shard;
    }
    texts.configuration = configuration;
    // In the order of the single run the shards were taken from.
    std::stable_sort(reports.begin(), reports.end(),
                     [](const FileReport& a, const FileReport& b) { return a.file.order < b.file.order; });
    AnalysisRequest items{};
    int n = 0;
    int errors = 0;
    RunFailures failures;
    failures.failUnder = options.failUnder >= 0;
    for (const FileReport& report : reports) {
        errors += report.ok || report.baselined ? 0 : 1;
        failures.findings += report.findings - report.hidden;
        if (BelowScore(report, options.failUnder)) {
            ++failures.belowScore;
            std::fprintf(stderr, "veltro-check: %s\n",
                         EscapeControls(BelowScoreText(report, options.failUnder)).toUtf8().constData());
        }
        for (const ItemReport& item : report.items)
            if (n < VELTRO_MAX_ITEMS && std::find(items.ItemNo, items.ItemNo + n, item.number) == items.ItemNo + n)
                items.ItemNo[n++] = static_cast<uint32_t>(item.number);
    }

    // Like a run's report (the shards and the settings were refused as its target at the
    // start): a temporary file renamed into place once complete.
    OutputFile outputFile;
    QString reason;
    if (!OpenOutputFile(&outputFile, options.output, options.inputBytes, &reason)) {
        std::fprintf(stderr, "veltro-check: 出力ファイルを開けません: %s: %s\n",
                     EscapeControls(options.output).toUtf8().constData(), reason.toUtf8().constData());
        return kExitError;
    }
    std::FILE* out = outputFile.File();
    ReportContext context;
    context.out = out;
    context.texts = &texts;
    context.items = items;
    context.ngOnly = true;  // the result texts stay with the shards: the text format gives the findings
    context.nameFiles = true;
    const std::unique_ptr<ReportWriter> writer = FormatRowOf(options.format).writer(context);
    for (const FileReport& report : reports)
        writer->Add(report);
    const bool finished = writer->Finish();
    if (!finished)
        reason = outputFile.WriteFailure();
    if (!finished || !outputFile.Commit(&reason)) {
        std::fprintf(stderr, "veltro-check: %s\n",
                     EscapeControls(OutputFailure(options.output, reason)).toUtf8().constData());
        return kExitError;
    }
    return ExitCodeFor(errors > 0, Fails(failures));
}
