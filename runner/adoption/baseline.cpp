#include "baseline.h"

#include "file_policy.h"
#include "finding_identity.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

const char kFormatKey[] = "veltroBaseline";
// The entries' fields have stayed as they were since the first version; what a finding's
// identity makes of them is worked out again on every read, so older baselines match as well.
// The list of files that cannot be analysed came later beside them: a baseline without it
// reads as before.
const int kFormatVersion = 1;
const char kFailuresKey[] = "unanalysable";

// The failures a baseline can hold: the source itself is the reason, so the next run fails the
// same way. A missing file, a crash, a timeout or a full disk is never taken for one.
bool Recordable(const QString& status)
{
    return status == u"tokenize-failed" || status == u"not-utf8" || status == u"unconvertible" ||
           status == u"undecodable";
}

QString RefusalName(int refusal)
{
    switch (static_cast<Refusal>(refusal)) {
    case Refusal::UnterminatedLiteral: return QStringLiteral("unterminated-literal");
    case Refusal::BadDoubleByte: return QStringLiteral("bad-double-byte");
    case Refusal::None: break;
    }
    return QString();
}

// What makes two failures the same: the status and the refusal's kind, not its line.
QString FailureKey(const QString& status, const QString& refusal)
{
    return refusal.isEmpty() ? status : status + QLatin1Char('/') + refusal;
}

}  // namespace

Baseline::Baseline(const QString& file) : file_(file), folder_(QFileInfo(file).absolutePath())
{
}

bool Baseline::Load(QString* error)
{
    QByteArray bytes;
    QString reason;
    if (!ReadDataFile(QFile::encodeName(file_), kReportFileLimit, &bytes, &reason)) {
        *error = QStringLiteral("ベースラインを読めません: ") + file_ + QStringLiteral(": ") + reason;
        return false;
    }
    QJsonParseError parse;
    const QJsonObject root = QJsonDocument::fromJson(bytes, &parse).object();
    if (parse.error != QJsonParseError::NoError || !root.value(QLatin1String(kFormatKey)).isDouble()) {
        *error = QStringLiteral("ベースラインの形式が正しくありません: ") + file_;
        return false;
    }
    const int version = root.value(QLatin1String(kFormatKey)).toInt();
    if (version != kFormatVersion) {
        *error = QStringLiteral("ベースラインの形式 %1 には対応していません (対応するのは %2): ")
                     .arg(root.value(QLatin1String(kFormatKey)).toDouble())
                     .arg(kFormatVersion) +
                 file_;
        return false;
    }
    for (const QJsonValue& value : root.value(QStringLiteral("findings")).toArray()) {
        const QJsonObject f = value.toObject();
        ++known_[FindingIdentities::Key(
            f.value(QStringLiteral("path")).toString(), f.value(QStringLiteral("item")).toInt(),
            f.value(QStringLiteral("line")).toInt(), f.value(QStringLiteral("message")).toString(),
            f.value(QStringLiteral("text")).toString())];
    }
    // Older baselines have no such list.
    for (const QJsonValue& value : root.value(QLatin1String(kFailuresKey)).toArray()) {
        const QJsonObject f = value.toObject();
        const QString path = f.value(QStringLiteral("path")).toString();
        const QString status = f.value(QStringLiteral("status")).toString();
        if (!path.isEmpty() && Recordable(status))
            knownFailures_.insert(path, FailureKey(status, f.value(QStringLiteral("refusal")).toString()));
    }
    return true;
}

void Baseline::ApplyFailure(FileReport* report) const
{
    const auto known = knownFailures_.constFind(folder_.relativeFilePath(report->file.absolute));
    if (known == knownFailures_.constEnd())
        return;
    if (report->ok) {
        report->notices.append(
            QStringLiteral("ベースラインには解析できないファイルとして記録されていますが、解析できました。"
                           "このファイルの指摘はすべて新しい指摘として数えます。"));
        return;
    }
    if (Recordable(report->statusName) && *known == FailureKey(report->statusName, RefusalName(report->refusal))) {
        report->baselined = true;
        report->message += QStringLiteral(" (ベースラインに記録済みのため、エラーとして数えません)");
        return;
    }
    report->notices.append(
        QStringLiteral(
            "ベースラインには別の理由 (%1) で解析できないファイルとして記録されています。エラーとして数えます。")
            .arg(*known));
}

void Baseline::RecordFailure(const FileReport& report)
{
    if (report.ok || !Recordable(report.statusName))
        return;
    // The message is for the reader of the baseline; only the status and the refusal match.
    QJsonObject entry{{QStringLiteral("path"), folder_.relativeFilePath(report.file.absolute)},
                      {QStringLiteral("status"), report.statusName},
                      {QStringLiteral("message"), report.message}};
    const QString refusal = RefusalName(report.refusal);
    if (!refusal.isEmpty())
        entry.insert(QStringLiteral("refusal"), refusal);
    recordedFailures_.append(entry);
}

void Baseline::Apply(const QString& absolutePath, QList<PlainFinding>* findings)
{
    const QString path = folder_.relativeFilePath(absolutePath);
    for (PlainFinding& f : *findings) {
        if (f.hidden != Hidden::No)
            continue;
        // The first findings of a key answer to the recorded ones: the occurrences it knows.
        auto found = known_.find(FindingIdentities::Key(path, f.item, f.line, f.message, f.lineText));
        if (found != known_.end() && *found > 0) {
            --*found;
            f.hidden = Hidden::Baseline;
        }
    }
}

void Baseline::Record(const QString& absolutePath, const QList<PlainFinding>& findings)
{
    const QString path = folder_.relativeFilePath(absolutePath);
    for (const PlainFinding& f : findings) {
        if (f.hidden == Hidden::InSource)
            continue;
        recorded_.append(QJsonObject{{QStringLiteral("path"), path},
                                     {QStringLiteral("item"), f.item},
                                     {QStringLiteral("line"), f.line > 0 ? QJsonValue(f.line) : QJsonValue()},
                                     {QStringLiteral("message"), f.message},
                                     {QStringLiteral("text"), f.lineText.simplified()}});
    }
}

bool Baseline::Save(const QList<QByteArray>& guarded, QString* error) const
{
    // Sorted by path, line and item, so that a re-recorded baseline diffs well in review.
    QList<QJsonObject> sorted;
    for (const QJsonValue& v : recorded_)
        sorted.append(v.toObject());
    std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonObject& a, const QJsonObject& b) {
        const QString pa = a.value(QStringLiteral("path")).toString(), pb = b.value(QStringLiteral("path")).toString();
        if (pa != pb)
            return pa < pb;
        const int la = a.value(QStringLiteral("line")).toInt(), lb = b.value(QStringLiteral("line")).toInt();
        if (la != lb)
            return la < lb;
        return a.value(QStringLiteral("item")).toInt() < b.value(QStringLiteral("item")).toInt();
    });
    QJsonArray findings;
    for (const QJsonObject& f : sorted)
        findings.append(f);
    QJsonObject root{{QLatin1String(kFormatKey), kFormatVersion}, {QStringLiteral("findings"), findings}};
    // Only when there are some, so that a baseline of findings alone reads as it always did.
    if (!recordedFailures_.isEmpty()) {
        QList<QJsonObject> failures;
        for (const QJsonValue& v : recordedFailures_)
            failures.append(v.toObject());
        std::stable_sort(failures.begin(), failures.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value(QStringLiteral("path")).toString() < b.value(QStringLiteral("path")).toString();
        });
        QJsonArray sortedFailures;
        for (const QJsonObject& f : failures)
            sortedFailures.append(f);
        root.insert(QLatin1String(kFailuresKey), sortedFailures);
    }
    QString reason;
    if (!WriteWholeFile(QFile::encodeName(file_), QJsonDocument(root).toJson(QJsonDocument::Indented), {guarded},
                        &reason)) {
        *error = QStringLiteral("ベースラインを書き込めません: ") + file_ + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}
