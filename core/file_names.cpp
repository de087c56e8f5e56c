#include "file_names.h"

#include "file_policy.h"
#include "sjis.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString DisplayName(const QByteArray& bytes)
{
    QString text;
    if (!IsUtf8Source(bytes) && FromCp932(bytes, &text))
        return text;
    return QString::fromUtf8(bytes);
}

QByteArray JoinPath(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray CleanPath(const QByteArray& path)
{
    QList<QByteArray> parts;
    for (const QByteArray& part : path.split('/'))
        if (!part.isEmpty() && part != ".")
            parts.append(part);
    QByteArray joined = parts.join('/');
    if (path.startsWith('/'))
        return '/' + joined;
    return joined.isEmpty() ? QByteArray(".") : joined;
}

QByteArray AbsolutePath(const QByteArray& path)
{
    QByteArray whole = path;
    if (!path.startsWith('/')) {
        char* here = getcwd(nullptr, 0);
        whole = JoinPath(here ? QByteArray(here) : QByteArray("/"), path);
        std::free(here);
    }
    QList<QByteArray> parts;
    for (const QByteArray& part : whole.split('/')) {
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!part.isEmpty() && part != ".") {
            parts.append(part);
        }
    }
    return '/' + parts.join('/');
}

QByteArray FileNamePart(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray FolderPart(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

bool IsRegularFile(const QByteArray& path)
{
    struct stat info;
    return stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QList<QByteArray> CFileNames(const QByteArray& folder)
{
    QList<QByteArray> names;
    DIR* dir = opendir(folder.constData());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Hidden files stay hidden, as in any file list.
        if (name.size() > 2 && !name.startsWith('.') && name.toLower().endsWith(".c") &&
            IsRegularFile(JoinPath(folder, name)))
            names.append(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const QByteArray& a, const QByteArray& b) {
        const int order = DisplayName(a).compare(DisplayName(b), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

bool ReplaceFile(const QByteArray& path, const QByteArray& bytes, QString* reason)
{
    if (path.isEmpty())
        return false;
    // A file nobody may write stays untouched, even for a user the system would let through.
    struct stat info;
    if (stat(path.constData(), &info) == 0 && !(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        return false;
    // The one writer: a link is kept a link (its target takes the new text), the old file's
    // permissions carry over, and a failure leaves the old file as it was.
    QString why;
    const bool written = WriteWholeFile(path, bytes, {{}, true, true}, &why);
    if (!written && reason)
        *reason = why;
    return written;
}
