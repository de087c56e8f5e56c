#include "inputs.h"

#include "file_policy.h"

#include "sjis.h"

#include <QSet>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

bool HasCExtension(const QByteArray& name)
{
    return name.size() > 2 && name.endsWith(".c");
}

namespace {

// Names found in "." are shown as they are, not as "./name".
QByteArray Join(const QByteArray& folder, const QByteArray& name)
{
    return folder == "." ? name : JoinPath(folder, name);
}

QByteArray Absolute(const QByteArray& path)
{
    if (path.startsWith('/'))
        return path;
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? CleanPath(QByteArray(here) + '/' + path) : path;
}

bool Inside(const QByteArray& path, const QByteArray& root)
{
    return path == root || path.startsWith(root.endsWith('/') ? root : root + '/');
}

class Walker {
public:
    Walker(const QStringList& excludes, CollectedInputs* out) : excludes_(excludes), out_(out) {}

    void Add(const QByteArray& display, const QByteArray& path)
    {
        const QByteArray real = RealPath(path);
        const QByteArray key = real.isEmpty() ? Absolute(path) : real;
        if (seen_.contains(key))
            return;
        seen_.insert(key);
        const QByteArray absolute = Absolute(path);
        InputFile file{DisplayName(display), DisplayName(absolute), absolute};
        file.given = display;
        file.order = static_cast<int>(out_->files.size());
        out_->files.append(file);
    }

    // Depth first, each folder's names in byte order; the folders still to finish are frames on
    // the heap.
    void Walk(const QByteArray& top, const QByteArray& root)
    {
        std::vector<Frame> stack;
        Enter(top, &stack);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.names.size()) {
                stack.pop_back();
                continue;
            }
            const QByteArray name = frame.names[frame.next++];
            const QByteArray path = Join(frame.folder, name);
            if (IsExcluded(path, excludes_))
                continue;
            struct stat info;
            if (lstat(path.constData(), &info) != 0) {
                if (errno != ENOENT)  // gone since the listing is no error; a path too long is
                    Error(path, errno);
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                Enter(path, &stack);  // `frame` is not used past this point
            } else if (S_ISREG(info.st_mode) && HasCExtension(name)) {
                Add(path, path);
            } else if (S_ISLNK(info.st_mode) && HasCExtension(name) && stat(path.constData(), &info) == 0 &&
                       S_ISREG(info.st_mode)) {
                if (Inside(RealPath(path), root))
                    Add(path, path);
                else
                    out_->skipped.append(DisplayName(path));
            }
        }
    }

private:
    struct Frame {
        QByteArray folder;
        QList<QByteArray> names;
        qsizetype next = 0;
    };

    // Lists a folder onto the stack, unless it was walked already.
    void Enter(const QByteArray& folder, std::vector<Frame>* stack)
    {
        DIR* dir = opendir(folder.constData());
        if (!dir) {
            Error(folder, errno);
            return;
        }
        struct stat info;
        if (fstat(dirfd(dir), &info) == 0 && !folders_.insert({info.st_dev, info.st_ino}).second) {
            closedir(dir);
            return;
        }
        QList<QByteArray> names;
        errno = 0;
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(QByteArray(entry->d_name));
            errno = 0;
        }
        const int listError = errno;
        closedir(dir);
        if (listError != 0) {
            Error(folder, listError);
            return;
        }
        // Byte order of the names, so every machine lists a folder the same way.
        std::sort(names.begin(), names.end());
        stack->push_back({folder, names, 0});
    }

    void Error(const QByteArray& folder, int error)
    {
        out_->errors.append(DisplayName(folder) + QStringLiteral(": フォルダの中を読めません: ") +
                            QString::fromLocal8Bit(std::strerror(error)));
    }

    const QStringList& excludes_;
    CollectedInputs* out_;
    QSet<QByteArray> seen_;
    std::set<std::pair<dev_t, ino_t>> folders_;
};

}  // namespace

bool IsExcluded(const QByteArray& path, const QStringList& globs)
{
    for (const QString& glob : globs) {
        QByteArray pattern = glob.toUtf8();
        while (pattern.size() > 1 && pattern.endsWith('/'))  // "build/" names the folder "build"
            pattern.chop(1);
        for (int start = 0; start >= 0 && start < path.size();) {
            if (fnmatch(pattern.constData(), path.constData() + start, 0) == 0)
                return true;
            const int slash = path.indexOf('/', start);
            start = slash < 0 ? -1 : slash + 1;
        }
    }
    return false;
}

CollectedInputs CollectInputs(const QList<QByteArray>& paths, const QStringList& excludes,
                              const QList<ListedFile>& listed)
{
    CollectedInputs collected;
    Walker walker(excludes, &collected);
    for (const QByteArray& given : paths) {
        const QByteArray path = CleanPath(given);
        if (IsExcluded(path, excludes))
            continue;
        struct stat info;
        if (stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
            const QByteArray root = RealPath(path);
            walker.Walk(path, root.isEmpty() ? Absolute(path) : root);
            continue;
        }
        walker.Add(path, path);
    }
    for (const ListedFile& file : listed)
        if (!IsExcluded(file.display, excludes))
            walker.Add(file.display, file.path);
    return collected;
}

QByteArray AbsoluteInput(const QByteArray& path)
{
    return Absolute(path);
}
