#include "merge.h"

#include "cache.h"
#include "formats.h"
#include "output_file.h"
#include "source_encoding.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

namespace {

Hidden HiddenFrom(const QString& name)
{
    return name == u"inSource" ? Hidden::InSource : name == u"baseline" ? Hidden::Baseline : Hidden::No;
}

FileReport ReportFrom(const QJsonObject& file)
{
    FileReport report;
    report.file.display = file[QLatin1String("path")].toString();
    report.file.absolute = QFileInfo(report.file.display).absoluteFilePath();
    report.statusName = file[QLatin1String("status")].toString();
    report.message = file[QLatin1String("message")].toString();
    report.settingsFile = file[QLatin1String("settings")].toString();
    report.encoding = file[QLatin1String("encoding")].toString();
    for (const QJsonValue& notice : file[QLatin1String("notices")].toArray())
        report.notices.append(notice.toString());
    report.ok = report.statusName == u"ok";
    for (const QJsonValue& value : file[QLatin1String("items")].toArray()) {
        ItemReport item{value[QLatin1String("number")].toInt(), value[QLatin1String("count")].toInt(), {}};
        for (const QJsonValue& f : value[QLatin1String("findings")].toArray()) {
            Finding finding;
            finding.line = f[QLatin1String("line")].toInt();
            finding.message = f[QLatin1String("message")].toString();
            finding.hidden = HiddenFrom(f[QLatin1String("suppressed")].toString());
            item.findings.append(finding);
            report.hidden += item.findings.last().hidden != Hidden::No ? 1 : 0;
        }
        report.findings += item.count;
        report.items.append(item);
    }
    const QJsonArray axes = file[QLatin1String("axes")].toArray();
    for (int axis = 0; axis < AXIS_COUNT && axis < axes.size(); ++axis)
        report.score.axisScore[axis] = static_cast<int16_t>(axes[axis][QLatin1String("value")].toInt());
    report.score.score = file[QLatin1String("score")].toInt();
    report.assessment.text = file[QLatin1String("assessment")].toString();
    return report;
}

}  // namespace

bool ReadJsonReport(const QByteArray& json, QList<FileReport>* reports, QString* error)
{
    QJsonParseError parse;
    const QJsonObject root = QJsonDocument::fromJson(json, &parse).object();
    if (parse.error != QJsonParseError::NoError ||
        root[QLatin1String("tool")][QLatin1String("name")].toString() != u"veltro-check") {
        *error = QStringLiteral("veltro-check の JSON の報告ではありません");
        return false;
    }
    for (const QJsonValue& file : root[QLatin1String("files")].toArray())
        reports->append(ReportFrom(file.toObject()));
    return true;
}

int MergeShards(const Options& options, SettingsTexts& texts)
{
    QList<FileReport> reports;
    for (const QString& path : options.inputs) {
        QFile in(path);
        QString error;
        if (!in.open(QIODevice::ReadOnly) || !ReadJsonReport(in.readAll(), &reports, &error)) {
            std::fprintf(stderr, "veltro-check: %s: %s\n", path.toUtf8().constData(),
                         (error.isEmpty() ? QStringLiteral("読めません") : error).toUtf8().constData());
            return 2;
        }
    }
    // The page quotes the analysed lines: the copy is made again from the sources at hand.
    if (options.format == OutputFormat::Html)
        for (FileReport& report : reports) {
            bool read = false;
            const QByteArray bytes = ReadSource(QFile::encodeName(report.file.absolute), &read);
            if (report.ok && read)
                report.source = MakeSourceCopy(bytes, options.encoding, options.strictUnmappable).bytes;
        }
    // Shards come in any order; the merged report lists files by path.
    std::stable_sort(reports.begin(), reports.end(),
                     [](const FileReport& a, const FileReport& b) { return a.file.display < b.file.display; });
    AnalysisRequest items{};
    int n = 0;
    int errors = 0;
    int64_t findings = 0;
    for (const FileReport& report : reports) {
        errors += report.ok ? 0 : 1;
        findings += report.findings - report.hidden;
        for (const ItemReport& item : report.items)
            if (n < VELTRO_MAX_ITEMS && std::find(items.ItemNo, items.ItemNo + n, item.number) == items.ItemNo + n)
                items.ItemNo[n++] = static_cast<uint32_t>(item.number);
    }

    // Like a run's report: a temporary file renamed into place once complete.
    OutputFile outputFile;
    if (!options.output.isEmpty() && !outputFile.Open(QFile::encodeName(options.output))) {
        std::fprintf(stderr, "veltro-check: 出力ファイルを開けません: %s\n", options.output.toUtf8().constData());
        return 2;
    }
    std::FILE* out = options.output.isEmpty() ? stdout : outputFile.File();
    const auto write = [out](const QByteArray& bytes) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    };
    switch (options.format) {
    case OutputFormat::Json: write(JsonReport(reports, texts)); break;
    case OutputFormat::Sarif: write(SarifReport(reports, texts, items)); break;
    case OutputFormat::Html: write(HtmlReport(reports, texts)); break;
    case OutputFormat::Text:  // the result texts stay with the shards: the findings' form
    case OutputFormat::Gcc:
        for (const FileReport& report : reports)
            options.format == OutputFormat::Gcc ? WriteGccReport(out, report)
                                                : WriteTextReport(out, report, true, true);
        break;
    }
    const bool written = out == stdout ? std::fflush(out) == 0 && !std::ferror(out) : outputFile.Commit();
    if (!written) {
        std::fputs("veltro-check: 出力を書き込めません。\n", stderr);
        return 2;
    }
    return errors > 0 ? 2 : findings > 0 ? 1 : 0;
}
