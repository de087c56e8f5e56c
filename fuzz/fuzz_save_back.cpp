// Random bytes in each encoding through the source viewer's save: with nothing edited the save
// gives the very bytes read; with one line replaced, the saved file has that line in its place.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "source_saving.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto encoding = static_cast<SourceEncoding>(data[0] % (static_cast<int>(SourceEncoding::Iso2022Jp) + 1));
    const int replaced = data[1];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    const EditableSource source(bytes, encoding);
    QByteArray saved;
    if (!source.Save(source.Text(), &saved) || saved != bytes)
        std::abort();

    QStringList lines = source.Text().split(QLatin1Char('\n'));
    lines[replaced % lines.size()] = QStringLiteral("int x;");
    const QString edited = lines.join(QLatin1Char('\n'));
    // ASCII has a form in every encoding; a save may be refused only when a line it has to encode
    // again holds a character that did not decode (a malformed file whose lines the decoding
    // joined or split, which is then encoded whole).
    if (!source.Save(edited, &saved)) {
        if (!edited.contains(QChar(0xFFFD)))
            std::abort();
        return 0;
    }
    // The edited line reads back as written, in its place. (Kept lines go back as the very bytes
    // they were; what bytes that did not decode read as is the decoder's and may differ.)
    const QStringList back = EditableSource(saved, encoding).Text().split(QLatin1Char('\n'));
    if (back.size() != lines.size() || back[replaced % lines.size()] != QStringLiteral("int x;"))
        std::abort();
    return 0;
}
