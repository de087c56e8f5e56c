/*
 * Gathers the files a run will check. Each named path is cleaned and checked against the
 * exclusions. A folder is walked, and anything else is added as it stands. Files from a list are
 * added after the named paths, through the same adder. One walker is shared by all of them, so its
 * set of seen real paths drops any file reached twice, whether named, walked or listed. The walk
 * keeps its own stack of folder frames, visits names in byte order and skips hidden, excluded and
 * git-ignored names. Unreadable folders go to `errors`, and file links leading out of their tree
 * go to `skipped`.
 */
#include "inputs.h"

#include "file_policy.h"

#include "sjis.h"

#include <QFile>
#include <QProcess>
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
    // Letter case counts and at least one byte must precede the ending: "a.c" is taken, while ".c"
    // and "a.C" are not.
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
    // If the current folder cannot be read, the relative path is returned unchanged.
    return getcwd(here, sizeof here) ? CleanPath(QByteArray(here) + '/' + path) : path;
}

bool Inside(const QByteArray& path, const QByteArray& root)
{
    // The added "/" keeps "/src2/a.c" from counting as inside "/src".
    return path == root || path.startsWith(root.endsWith('/') ? root : root + '/');
}

// What git ignores under `top`, as paths relative to it (a folder with a trailing "/"); empty
// outside a work tree or without git. The folder is git's working folder, never an argument.
QSet<QByteArray> IgnoredBelow(const QByteArray& top)
{
    QProcess git;
    git.setWorkingDirectory(QFile::decodeName(top));
    git.setStandardInputFile(QProcess::nullDevice());
    // `--directory` reports a wholly ignored folder once, with a trailing "/", which is why the
    // walk also tests `relative + '/'`.
    git.start(QStringLiteral("git"), {QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--others"),
                                      QStringLiteral("--ignored"), QStringLiteral("--exclude-standard"),
                                      QStringLiteral("--directory"), QStringLiteral("--"), QStringLiteral(".")});
    QSet<QByteArray> ignored;
    // Any failure to start, crash or nonzero exit yields an empty set, so nothing is skipped as
    // ignored.
    if (!git.waitForStarted(-1) || !git.waitForFinished(-1) || git.exitStatus() != QProcess::NormalExit ||
        git.exitCode() != 0)
        return ignored;
    for (const QByteArray& name : git.readAllStandardOutput().split('\0'))
        if (!name.isEmpty())
            ignored.insert(name);
    return ignored;
}

class Walker {
public:
    Walker(const QStringList& excludes, const WalkRules& rules, CollectedInputs* out)
        : excludes_(excludes),
          rules_(rules),
          out_(out)
    {
    }

    void Add(const QByteArray& display, const QByteArray& path)
    {
        const QByteArray real = RealPath(path);
        // The de-duplication key is the real path when it can be resolved, else the absolute one,
        // so a file reached both directly and through a link is kept once.
        const QByteArray key = real.isEmpty() ? Absolute(path) : real;
        if (seen_.contains(key))
            return;
        seen_.insert(key);
        const QByteArray absolute = Absolute(path);
        InputFile file{DisplayName(display), DisplayName(absolute), absolute};
        file.given = display;
        // `order` is the file's index in the collected list, assigned as files arrive.
        file.order = static_cast<int>(out_->files.size());
        out_->files.append(file);
    }

    // Depth first, each folder's names in byte order; the folders still to finish are frames on
    // the heap.
    void Walk(const QByteArray& top, const QByteArray& root)
    {
        // The ignore list is fetched once per walked top, and not at all under `--no-ignore`.
        const QSet<QByteArray> ignored = rules_.ignored ? QSet<QByteArray>() : IgnoredBelow(top);
        std::vector<Frame> stack;
        Enter(top, QByteArray(), &stack);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.names.size()) {
                stack.pop_back();
                continue;
            }
            // `next` is advanced before `Enter` may push a frame, since that push can move the
            // vector and leave `frame` dangling.
            const QByteArray name = frame.names[frame.next++];
            const QByteArray path = Join(frame.folder, name);
            const QByteArray relative = frame.relative + name;
            if (IsExcluded(path, excludes_) || (!rules_.hidden && name.startsWith('.')) || ignored.contains(relative) ||
                ignored.contains(relative + '/'))
                continue;
            struct stat info;
            // `lstat` reports links as links; a link to a folder matches none of the branches
            // below and is passed over.
            if (lstat(path.constData(), &info) != 0) {
                if (errno != ENOENT)  // gone since the listing is no error; a path too long is
                    Error(path, errno);
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                Enter(path, relative + '/', &stack);  // `frame` is not used past this point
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
        QByteArray relative;  // to the walk's top, with a trailing "/"
        QList<QByteArray> names;
        qsizetype next = 0;
    };

    // Lists a folder onto the stack, unless it was walked already.
    void Enter(const QByteArray& folder, const QByteArray& relative, std::vector<Frame>* stack)
    {
        DIR* dir = opendir(folder.constData());
        if (!dir) {
            Error(folder, errno);
            return;
        }
        struct stat info;
        // Folders are keyed by device and inode; if `fstat` fails, nothing is recorded and the
        // folder is listed anyway.
        if (fstat(dirfd(dir), &info) == 0 && !folders_.insert({info.st_dev, info.st_ino}).second) {
            closedir(dir);
            return;
        }
        QList<QByteArray> names;
        // `errno` is cleared before each `readdir`, because a null return alone cannot tell the
        // end of the listing from a failure.
        errno = 0;
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(QByteArray(entry->d_name));
            errno = 0;
        }
        const int listError = errno;
        closedir(dir);
        // A listing that fails partway contributes none of its names.
        if (listError != 0) {
            Error(folder, listError);
            return;
        }
        // Byte order of the names, so every machine lists a folder the same way.
        std::sort(names.begin(), names.end());
        stack->push_back({folder, relative, names, 0});
    }

    void Error(const QByteArray& folder, int error)
    {
        out_->errors.append(DisplayName(folder) + QStringLiteral(": フォルダの中を読めません: ") +
                            QString::fromLocal8Bit(std::strerror(error)));
    }

    const QStringList& excludes_;
    const WalkRules rules_;
    CollectedInputs* out_;
    QSet<QByteArray> seen_;
    std::set<std::pair<dev_t, ino_t>> folders_;
};

}  // namespace

bool IsExcluded(const QByteArray& path, const QStringList& globs)
{
    for (const QString& glob : globs) {
        QByteArray pattern = glob.toUtf8();
        // Trailing slashes are removed, but a lone "/" is kept as it is.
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
                              const QList<ListedFile>& listed, const WalkRules& rules)
{
    CollectedInputs collected;
    Walker walker(excludes, rules, &collected);
    for (const QByteArray& given : paths) {
        const QByteArray path = CleanPath(given);
        if (IsExcluded(path, excludes))
            continue;
        struct stat info;
        // `stat` follows links, so a named link to a folder is walked, with its resolved target as
        // the root that file links must stay inside.
        if (stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
            const QByteArray root = RealPath(path);
            walker.Walk(path, root.isEmpty() ? Absolute(path) : root);
            continue;
        }
        walker.Add(path, path);
    }
    // Listed files are excluded by their displayed name and, sharing the walker, are dropped when
    // already collected.
    for (const ListedFile& file : listed)
        if (!IsExcluded(file.display, excludes))
            walker.Add(file.display, file.path);
    return collected;
}

QByteArray AbsoluteInput(const QByteArray& path)
{
    return Absolute(path);
}
