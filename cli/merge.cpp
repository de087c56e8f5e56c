#include "merge.h"

#include "exit_codes.h"
#include "file_policy.h"
#include "finding_list.h"
#include "formats.h"
#include "json_report.h"
#include "output_file.h"
#include "output_formats.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <cstdio>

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
    RunCounts counts;
    for (const FileReport& report : reports) {
        if (counts.Add(report, options.failUnder))
            std::fprintf(stderr, "veltro-check: %s\n",
                         EscapeControls(BelowScoreText(report, options.failUnder)).toUtf8().constData());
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
    if (!CommitOutput(writer->Finish(), &outputFile, &reason)) {
        std::fprintf(stderr, "veltro-check: %s\n",
                     EscapeControls(OutputFailure(options.output, reason)).toUtf8().constData());
        return kExitError;
    }
    RunFailures failures;
    failures.findings = counts.findings;
    failures.belowScore = counts.belowScore;
    failures.failUnder = options.failUnder >= 0;
    return ExitCodeFor(counts.errors > 0, Fails(failures));
}
