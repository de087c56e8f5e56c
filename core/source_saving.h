// A source file as a viewer edits it: its text by lines (LF, CR LF and a lone CR each end one,
// as for a compiler and the analysis), and the bytes a save writes, where every line the user
// did not edit keeps its own bytes and line end and only edited lines are encoded again.
#ifndef VELTRO_SOURCE_SAVING_H
#define VELTRO_SOURCE_SAVING_H

#include "source_encoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class EditableSource {
public:
    EditableSource() = default;
    EditableSource(const QByteArray& bytes, SourceEncoding encoding);

    // The lines joined by LF, for the text box.
    QString Text() const { return lines_.join(QLatin1Char('\n')); }
    SourceEncoding Encoding() const { return encoding_; }
    const QByteArray& Original() const { return original_; }
    // What a line the user adds ends with: the file's most common line end (CR LF without one).
    QString NewLineEnd() const { return newLineEnd_; }

    // The bytes for `edited` (lines joined by LF): the file's own bytes where nothing changed.
    // False when an edited line holds a character the encoding lacks; *badLine (from 1) and
    // *badCharacter name the first.
    bool Save(const QString& edited, QByteArray* out, int* badLine = nullptr, QString* badCharacter = nullptr) const;

private:
    struct Line {
        QByteArray bytes;        // without the line end
        QByteArray end;          // empty on the last line
        int startMode = 0;       // ISO-2022-JP: the character set selected where the line starts
        QByteArray startEscape;  // and the escape that selected it
    };
    bool EncodeLine(const QString& text, QByteArray* out, int line, int* badLine, QString* badCharacter) const;

    SourceEncoding encoding_ = SourceEncoding::Cp932;
    QByteArray original_;
    QByteArray bom_;
    QStringList lines_;
    QList<Line> bytes_;  // one per line; empty when the bytes' lines and the text's disagree
    QString newLineEnd_ = QStringLiteral("\r\n");
};

#endif
