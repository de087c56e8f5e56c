#include "settings_file.h"

#include "file_policy.h"
#include "layout.h"
#include "settings.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

namespace {

bool Exists(const QString& path)
{
    struct stat info;
    return stat(QFile::encodeName(path).constData(), &info) == 0 || errno != ENOENT;
}

// Read as data before any key is looked up, so that a file that cannot be read says so rather
// than failing its first key, and a FIFO or a huge file never holds the run.
bool Readable(const QString& path, QString* error)
{
    QByteArray bytes;
    QString reason;
    if (ReadDataFile(QFile::encodeName(path), kSettingsFileLimit, &bytes, &reason))
        return true;
    *error = QStringLiteral("設定ファイルを読めません: ") + path + QStringLiteral(": ") + reason;
    return false;
}

// A veltro.ini travels with a tree and is written by hand: what the settings reader would take
// silently (an item turned off by "2", a value cut at a NUL, keys under a header never closed)
// is refused with its line. The user's own settings keep the program's reading.
bool CheckVeltroIni(const QString& path, QString* error)
{
    QByteArray bytes;
    QString reason;
    if (!ReadDataFile(QFile::encodeName(path), kSettingsFileLimit, &bytes, &reason))
        return true;  // Readable says why
    const auto fail = [&](int line, const QString& why) {
        *error = QStringLiteral("veltro.ini の誤り: %1:%2: %3").arg(path).arg(line).arg(why);
        return false;
    };
    bool config = false;
    int number = 0;
    for (QByteArray line : bytes.split('\n')) {
        ++number;
        if (line.contains('\0'))
            return fail(number, QStringLiteral("NUL 文字があります"));
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            if (!line.endsWith(']'))
                return fail(number, QStringLiteral("見出しが ] で閉じていません"));
            config = line.mid(1, line.size() - 2).trimmed().toUpper() == "CONFIG";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!config || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed().toUpper();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key.size() != 6 || !key.startsWith('C'))
            continue;
        if (line.left(equals).size() != key.size() || line.mid(equals + 1).size() != value.size())
            return fail(number, QStringLiteral("%1: = の前後に空白があると読まれません").arg(QString::fromLatin1(key)));
        if (value != "0" && value != "1")
            return fail(number,
                        QStringLiteral("%1 の値は 0 (解析しない) か 1 (解析する) です: %2")
                            .arg(QString::fromLatin1(key), QString::fromLatin1(value.left(16).toPercentEncoding(" "))));
    }
    return true;
}

}  // namespace

bool LoadRunSettings(const QString& settingsFile, const QString& projectFile, const Layout& placed, Settings* settings,
                     QString* error)
{
    SettingsFiles files{placed.settingsFile, placed.defaultsFile};
    if (placed.perUser && !Exists(files.file))
        files = SettingsFiles{placed.defaultsFile, QString()};
    const QString named = settingsFile.isEmpty() ? projectFile : settingsFile;
    if (!named.isEmpty()) {
        if (!Exists(named)) {
            *error = QStringLiteral("設定ファイルがありません: ") + named;
            return false;
        }
        const QString absolute = QFileInfo(named).absoluteFilePath();
        if (!settingsFile.isEmpty()) {
            // Taken as it is: a file named on the command line is never mixed with another.
            files = SettingsFiles{absolute, QString()};
        } else {
            // A veltro.ini holds what it changes; the rest comes from the settings it would
            // otherwise have used.
            const QString userCopy = Exists(placed.settingsFile) ? placed.settingsFile : QString();
            files = SettingsFiles{absolute, placed.defaultsFile, userCopy};
        }
    } else if (!Exists(files.file)) {
        *error = QStringLiteral("設定ファイルがありません: ") + files.file;
        return false;
    }
    for (const QString& file : files.Chain())
        if (!Readable(file, error))
            return false;
    if (settingsFile.isEmpty() && !projectFile.isEmpty() && !CheckVeltroIni(files.file, error))
        return false;
    *settings = Settings(files, MessageToStandardError);
    if (!settings->Load()) {
        *error = QStringLiteral("設定ファイルを読み込めません: ") + (named.isEmpty() ? files.file : named) +
                 QStringLiteral(": ") + settings->LoadFailure();
        return false;
    }
    return true;
}
