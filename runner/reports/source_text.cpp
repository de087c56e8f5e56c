/*
 * Decodes the analysed CP932 copy into display lines, dropping each line's trailing CR.
 */
#include "source_text.h"

#include "sjis.h"

QStringList SourceLines(const QByteArray& copy)
{
    QStringList lines;
    for (QByteArray line : copy.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(DecodeCp932Lossy(line));
    }
    return lines;
}
