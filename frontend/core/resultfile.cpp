#include "resultfile.h"

#include "sjis.h"

#include <QFile>

bool ReadResultLines(const QString& path, int itemNo, QStringList* lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString header = QStringLiteral("【 解析番号: %1 】").arg(itemNo);
    bool inBlock = itemNo == 0;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        if (raw.isEmpty() && file.error() != QFileDevice::NoError)
            return false;
        if (raw.endsWith('\n'))
            raw.chop(1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = DecodeCp932Lossy(raw);
        if (itemNo == 0) {
            lines->append(line);
        } else if (!inBlock) {
            if (line.contains(header)) {
                lines->append(QString());
                lines->append(line);
                inBlock = true;
            }
        } else {
            if (line.contains(QLatin1String("-------")))
                break;
            lines->append(line);
        }
    }
    return file.error() == QFileDevice::NoError;
}

bool FindingLineNumber(const QString& entry, int* lineNo)
{
    const QString head = entry.left(7).trimmed();
    if (head.isEmpty())
        return false;
    for (QChar c : head)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    *lineNo = head.toInt();
    return true;
}
