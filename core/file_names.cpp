#include "file_names.h"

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
