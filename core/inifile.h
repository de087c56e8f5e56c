// The settings file with classic private-profile semantics, on CP932 bytes: sections and keys
// match without regard to case, the value is what follows the first "=", blanks trimmed.
// Lines starting with ";" are comments, lines without "=" are ignored, the first of duplicate
// sections and keys wins. Written lines end in CR LF; reading also accepts LF.
#ifndef VELTRO_INIFILE_H
#define VELTRO_INIFILE_H

#include "message.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <utility>

inline constexpr int kIniBufferSize = 384;  // the read buffer: values are cut at 383 bytes
inline constexpr int kItemKeyDigits = 5;    // "C00062": a key letter and the item number in five digits

// Reads key in section of `file` (raw bytes, never cut); false when the file, the section
// or the key is missing, or the file is no regular file within the settings' bound.
bool ReadProfileString(const QString& file, const QByteArray& section, const QByteArray& key, QByteArray* value);

// Stores value: in place, else at the end of the section, else in a new section at the end of
// the file, creating the file (not its folder), through the one writer. False when the file
// cannot be written, the first such failure being kept for TakeIniWriteFailure.
bool WriteProfileString(const QString& file, const QByteArray& section, const QByteArray& key, const QByteArray& value);
// "FILE: reason" of the first write that failed since the last call, or the empty text.
QString TakeIniWriteFailure();

// Cuts a value as the 384-byte buffer does: at most 383 bytes, never inside a double-byte character.
QByteArray CutToIniBuffer(const QByteArray& value);

// The settings files of one group of settings: every read and write goes to `file`; the keys it
// lacks come from `userCopy` (behind a veltro.ini: the user's copy, or the program's own file),
// then from `defaults`. Either may be empty.
struct SettingsFiles {
    SettingsFiles() = default;
    SettingsFiles(QString first, QString lastDefaults, QString behindFirst = QString())
        : file(std::move(first)),
          defaults(std::move(lastDefaults)),
          userCopy(std::move(behindFirst))
    {
    }
    QString file;
    QString defaults;
    QString userCopy;
    // The files that are set, in the order they answer.
    QStringList Chain() const;
};

// The sections of the settings file, named once.
inline constexpr QLatin1String kConfigSection("CONFIG");       // "C" + item: 1 enables the item
inline constexpr QLatin1String kLimitsSection("ANALYSISNO");   // A00001, A00007, A00099: the three limits
inline constexpr QLatin1String kWeightsSection("RADER");       // axis letter + item: the item's weight on the axis
inline constexpr QLatin1String kNamesSection("ANALYSISNAME");  // "N" + item: the item's display name

// The value of the first of `files` that holds the key, cut at 383 bytes and decoded; when nothing was read (missing
// file, section or key, or an empty value) shows "GetIniString Error" (title "警告メッセージ", no icon, OK) through
// `show` (ShowMessage when empty) and returns the empty text. *answeredBy (when given) names the file the value came
// from.
QString GetIniString(const SettingsFiles& files, const QString& section, const QString& key,
                     const MessageBoxFunction& show = MessageBoxFunction(), QString* answeredBy = nullptr);
// Stores value in `files.file`; reports nothing (a value CP932 cannot hold is not written).
void WriteIniString(const SettingsFiles& files, const QString& section, const QString& key, const QString& value);

// A per-item key: the letter and the item number as five digits ('C', 7 -> "C00007").
QString ItemKey(char letter, int itemNo);

#endif
