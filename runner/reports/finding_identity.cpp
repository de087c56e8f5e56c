/*
 * Builds finding identities: a key made from path, item, normalised message and normalised line
 * text, plus an occurrence count that FindingIdentities keeps per key. NormalisedMessage blanks
 * out the moving number for the items in MovingNumbers, and Fingerprint hashes key and occurrence
 * together. IdentitiesOf replays one report's findings through a fresh FindingIdentities, so
 * occurrences start from zero for each file.
 */
#include "finding_identity.h"

#include "report.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

// The numbers in a message that change when lines are inserted or removed elsewhere.
struct MovingNumber {
    int item;
    QRegularExpression pattern;  // the number is its first group
};

const QList<MovingNumber>& MovingNumbers()
{
    // A function-local static, built on first use and shared by every later call.
    static const QList<MovingNumber> numbers{
        {1, QRegularExpression(QStringLiteral("関数の行数は\\s*(\\d+)\\s*行"))},
        {42, QRegularExpression(QStringLiteral("再起呼び出しが\\s*(\\d+)\\s*行"))},
    };
    return numbers;
}

const QChar kSeparator(0x1F);

}  // namespace

QString FindingIdentity::Fingerprint() const
{
    const QByteArray whole = (key + kSeparator + QString::number(occurrence)).toUtf8();
    // Keeps the first 32 hex digits, which are 128 of SHA-256's 256 bits; the same key and
    // occurrence always give the same digest.
    return QString::fromLatin1(QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex().left(32));
}

QString NormalisedText(const QString& line)
{
    return line.simplified();
}

QString NormalisedMessage(int item, const QString& message)
{
    QString text = message;
    for (const MovingNumber& number : MovingNumbers()) {
        if (number.item != item)
            continue;
        const QRegularExpressionMatch match = number.pattern.match(text);
        if (match.hasMatch())
            text.replace(match.capturedStart(1), match.capturedLength(1), QLatin1Char('#'));
    }
    return text.simplified();
}

QString FindingIdentities::Key(const QString& path, int item, int line, const QString& message, const QString& lineText)
{
    // Whole-file findings leave message and text out, so several of them for one item differ by
    // occurrence alone.
    if (line <= 0)
        return path + kSeparator + QString::number(item) + kSeparator + QStringLiteral("file");
    return path + kSeparator + QString::number(item) + kSeparator + NormalisedMessage(item, message) + kSeparator +
           NormalisedText(lineText);
}

FindingIdentity FindingIdentities::Next(int item, int line, const QString& message, const QString& lineText)
{
    FindingIdentity identity;
    identity.key = Key(path_, item, line, message, lineText);
    // operator[] inserts 0 for a new key, so the first finding with a key gets occurrence 0, the
    // next 1, and so on.
    identity.occurrence = seen_[identity.key]++;
    return identity;
}

QList<FindingIdentity> IdentitiesOf(const QString& path, const FileReport& report)
{
    FindingIdentities identities(path);
    QList<FindingIdentity> list;
    for (const ItemReport& item : report.items)
        for (const Finding& finding : item.findings)
            list.append(identities.Next(item.number, finding.line, finding.message, report.lines.value(finding.line)));
    return list;
}
