#include "changed.h"

#include "file_policy.h"

#include "file_names.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <cstdlib>
#include <sys/stat.h>

namespace {

QString Shown(const QByteArray& path)
{
    return DisplayName(path);
}

// git run in `folder`; false with *error set when git cannot be started or fails. The output
// is kept as bytes: names need not be UTF-8.
bool Git(const QByteArray& folder, const QStringList& args, QByteArray* out, QString* error)
{
    QProcess git;
    git.setWorkingDirectory(QFile::decodeName(folder));
    git.start(QStringLiteral("git"), args);
    if (!git.waitForStarted(-1)) {
        *error = git.error() == QProcess::FailedToStart
                     ? QStringLiteral("--changed-since: git が見つかりません (PATH にありません)")
                     : QStringLiteral("--changed-since: git を動かせません: ") + git.errorString();
        return false;
    }
    git.closeWriteChannel();
    if (!git.waitForFinished(-1) || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0) {
        *error = QStringLiteral("--changed-since: %1 で git %2 が失敗しました: %3")
                     .arg(Shown(folder), args.join(QLatin1Char(' ')),
                          QString::fromLocal8Bit(git.readAllStandardError()).trimmed());
        return false;
    }
    *out = git.readAllStandardOutput();
    return true;
}

// A commit's id when `rev` names a commit in the repository at `folder`, else empty. The ref is
// never an option: it follows --end-of-options, and "^{commit}" makes git check its kind.
QByteArray Commit(const QByteArray& folder, const QString& rev)
{
    QByteArray out;
    QString ignored;
    if (!Git(folder,
             {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
              QStringLiteral("--end-of-options"), rev + QStringLiteral("^{commit}")},
             &out, &ignored))
        return QByteArray();
    return out.trimmed();
}

// The top folder of the repository (or submodule, or worktree) holding `folder`: the nearest
// folder with a ".git"; empty outside any.
QByteArray TopOf(const QByteArray& folder, QHash<QByteArray, QByteArray>* known)
{
    QList<QByteArray> passed;
    QByteArray dir = folder;
    QByteArray top;
    for (;;) {
        const auto found = known->constFind(dir);
        if (found != known->constEnd()) {
            top = *found;
            break;
        }
        passed.append(dir);
        struct stat info;
        if (lstat(JoinPath(dir, ".git").constData(), &info) == 0) {
            top = dir;
            break;
        }
        if (dir == "/")
            break;
        dir = FolderPart(dir);
    }
    for (const QByteArray& p : passed)
        known->insert(p, top);
    return top;
}

struct Repository {
    QByteArray top;
    QSet<QByteArray> changed;  // absolute paths
    bool everything = false;   // a submodule that did not exist at the ref: all of it is new
};

// The commit a repository's files are compared with. A submodule is compared with the commit
// its superproject recorded at the ref, unless the run is inside the submodule itself.
bool BaseOf(Repository* repo, const QString& ref, const QByteArray& currentTop, QByteArray* base, QString* error)
{
    QByteArray super;
    if (repo->top != currentTop) {
        QString ignored;
        Git(repo->top, {QStringLiteral("rev-parse"), QStringLiteral("--show-superproject-working-tree")}, &super,
            &ignored);
        super = super.trimmed();
    }
    if (super.isEmpty()) {
        *base = Commit(repo->top, ref);
        if (base->isEmpty())
            *error = QStringLiteral("--changed-since: %1 は %2 のリポジトリのコミットではありません")
                         .arg(ref, Shown(repo->top));
        return !base->isEmpty();
    }
    const QByteArray superCommit = Commit(super, ref);
    if (superCommit.isEmpty()) {
        *error = QStringLiteral("--changed-since: %1 は %2 のリポジトリ (%3 を含む) のコミットではありません")
                     .arg(ref, Shown(super), Shown(repo->top));
        return false;
    }
    const QByteArray inside = repo->top.mid(super.size() + 1);
    QByteArray recorded;
    QString ignored;
    if (!Git(super,
             {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
              QStringLiteral("--end-of-options"), QString::fromLatin1(superCommit) + ':' + QFile::decodeName(inside)},
             &recorded, &ignored)) {
        repo->everything = true;
        return true;
    }
    *base = Commit(repo->top, QString::fromLatin1(recorded.trimmed()));
    if (base->isEmpty())
        *error = QStringLiteral("--changed-since: サブモジュール %1 に %2 の時点のコミット %3 がありません "
                                "(サブモジュールを fetch してください)")
                     .arg(Shown(repo->top), ref, QString::fromLatin1(recorded.trimmed()));
    return !base->isEmpty();
}

// What differs from the base (added, changed, renamed) and what is untracked and not ignored,
// as absolute paths of bytes.
bool Load(Repository* repo, const QString& ref, const QByteArray& currentTop, QString* error)
{
    QByteArray base;
    if (!BaseOf(repo, ref, currentTop, &base, error))
        return false;
    if (repo->everything)
        return true;
    QByteArray diff, untracked;
    if (!Git(repo->top,
             {QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("-z"),
              QStringLiteral("--diff-filter=d"), QString::fromLatin1(base), QStringLiteral("--")},
             &diff, error) ||
        !Git(repo->top,
             {QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--others"),
              QStringLiteral("--exclude-standard"), QStringLiteral("--full-name"), QStringLiteral(":/")},
             &untracked, error))
        return false;
    for (const QByteArray& name : (diff + untracked).split('\0'))
        if (!name.isEmpty())
            repo->changed.insert(JoinPath(repo->top, name));
    return true;
}

}  // namespace

bool KeepChanged(const QString& ref, QList<InputFile>* files, QString* error)
{
    if (ref.isEmpty() || ref.startsWith(QLatin1Char('-'))) {
        *error = QStringLiteral("--changed-since: 参照が正しくありません: ") + ref;
        return false;
    }
    QHash<QByteArray, QByteArray> tops;
    const QByteArray here = RealPath(".");
    QByteArray version;
    if (!Git(here, {QStringLiteral("--version")}, &version, error))
        return false;
    const QByteArray currentTop = here.isEmpty() ? QByteArray() : TopOf(here, &tops);
    // Each file's repository, in the order the files come.
    QList<Repository> repos;
    QList<QPair<qsizetype, QByteArray>> placed;  // per file: its repository and its real path
    for (const InputFile& file : *files) {
        QByteArray real = RealPath(file.bytes);
        if (real.isEmpty())
            real = file.bytes;  // missing: kept with its own path, refused later as such
        const QByteArray top = TopOf(FolderPart(real), &tops);
        if (top.isEmpty()) {
            *error = QStringLiteral("--changed-since: %1 は git のリポジトリの中にありません").arg(file.display);
            return false;
        }
        qsizetype r = 0;
        while (r < repos.size() && repos[r].top != top)
            ++r;
        if (r == repos.size())
            repos.append({top, {}, false});
        placed.append({r, real});
    }
    for (Repository& repo : repos)
        if (!Load(&repo, ref, currentTop, error))
            return false;
    QList<InputFile> kept;
    for (qsizetype i = 0; i < files->size(); ++i) {
        const Repository& repo = repos[placed[i].first];
        if (repo.everything || repo.changed.contains(placed[i].second))
            kept.append((*files)[i]);
    }
    *files = kept;
    return true;
}
