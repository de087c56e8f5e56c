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
const int kFormatVersion = 1;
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
    return true;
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
    const QJsonObject root{{QLatin1String(kFormatKey), kFormatVersion}, {QStringLiteral("findings"), findings}};
    QString reason;
    if (!WriteWholeFile(QFile::encodeName(file_), QJsonDocument(root).toJson(QJsonDocument::Indented), {guarded},
                        &reason)) {
        *error = QStringLiteral("ベースラインを書き込めません: ") + file_ + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}
