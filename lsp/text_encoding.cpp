#include "text_encoding.h"

#include "sjis.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace {

const char kSubstitute[] = "\x81\xAC";  // 〓 in CP932

// One line, character by character: only lines that failed as a whole come here.
QByteArray LineWithSubstitutes(const QString& line)
{
    QByteArray out;
    const QList<uint> codes = line.toUcs4();
    for (uint code : codes) {
        QByteArray bytes;
        if (ToCp932(QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1), &bytes))
            out += bytes;
        else
            out += kSubstitute;
    }
    return out;
}

} // namespace

QByteArray AnalysisBytes(const std::string& utf8)
{
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QByteArray out;
    if (ToCp932(text, &out))
        return out;
    out.clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        QByteArray bytes;
        out += ToCp932(lines[i], &bytes) ? bytes : LineWithSubstitutes(lines[i]);
    }
    return out;
}
