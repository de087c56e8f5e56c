#include "cache.h"

#include "analysis_run.h"
#include "file_policy.h"
#include "frames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// BLAKE2b: a cryptographic hash, several times faster here than SHA-256.
// Raised whenever an entry's layout or what decides its outcome changes, so old entries miss.
const char kMagic[] = "veltro-cache 8\n";
const char kMarkMagic[] = "veltro-mark 2\n";
const qint64 kEntryLimit = qint64(256) << 20;  // a result text is far smaller

// What an entry holds before the result text: the outcome's fields as the pipes carry them.
using EntryHead = OutcomeFields;

// The outcomes the file's bytes decide, so that the next run over the same bytes meets them
// again; crashes, timeouts and read failures may not recur.
bool Lasting(int32_t state)
{
    return state == static_cast<int32_t>(FileState::Analysed) || state == static_cast<int32_t>(FileState::NotUtf8) ||
           state == static_cast<int32_t>(FileState::Unconvertible) ||
           state == static_cast<int32_t>(FileState::Undecodable);
}
const qsizetype kDigest = 32;  // a key's hash
const qsizetype kCheck = 8;    // an entry's check

// Damage, not malice, is what an entry's check must catch: a cut or a changed byte. A
// word-wise 64-bit mix is many times faster than a cryptographic hash over the entries.
QByteArray Check(const QByteArray& bytes)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(bytes.size());
    const char* p = bytes.constData();
    qsizetype n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    for (; n > 0; --n, ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    return QByteArray(reinterpret_cast<const char*>(&h), sizeof h);
}

QByteArray Digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
}

QByteArray ReadFile(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    QByteArray bytes = *ok ? file.readAll() : QByteArray();
    *ok = *ok && file.error() == QFileDevice::NoError;
    return bytes;
}

// An entry or a mark: opened without following a link, a regular file within the bound.
QByteArray ReadEntry(const QString& path, bool* ok)
{
    QByteArray bytes;
    QString reason;
    *ok = ReadDataFile(QFile::encodeName(path), kEntryLimit, &bytes, &reason, false);
    return bytes;
}

// The folders under the cache's own: private like it.
bool MakeFolders(const QString& folder, const QString& below)
{
    QByteArray path = QFile::encodeName(folder);
    for (const QString& part : below.split(QLatin1Char('/'))) {
        path += '/' + QFile::encodeName(part);
        if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Why a folder may not hold the cache (a link, another user's, writable by others), or the
// empty text. A missing folder is made, private.
QString FolderRefusal(const QString& folder, bool ours)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info;
    if (lstat(path.constData(), &info) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        mkdir(path.constData(), 0700);
    }
    if (lstat(path.constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("リンクです");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("フォルダではありません");
    if (info.st_uid != geteuid())
        return QStringLiteral("ほかの利用者 (uid %1) のフォルダです").arg(info.st_uid);
    // The default folder is ours alone: one an older version made open to the group is closed.
    if (ours && (info.st_mode & (S_IWGRP | S_IWOTH)) && chmod(path.constData(), 0700) == 0)
        info.st_mode &= ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("ほかの利用者も書き込めるフォルダです");
    return QString();
}

QByteArray BaseName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Through the one writer: readers see the old file or the whole new one. No flush to the disk:
// after a crash a cut file fails its check and is replaced.
void WriteAtomically(const QString& path, const QByteArray& bytes)
{
    QString reason;
    WriteWholeFile(QFile::encodeName(path), bytes, {{}, false, false}, &reason);  // a miss next time, no more
}

// What tells that a file is as it was when its key was taken: any write changes its ctime.
// The mark names its own file (`name`), so that a mark put under another file's name is no mark.
QByteArray MarkBytes(const struct stat& info, const QByteArray& name, const QByteArray& key)
{
    const int64_t fields[] = {info.st_size,
                              info.st_mtim.tv_sec,
                              info.st_mtim.tv_nsec,
                              info.st_ctim.tv_sec,
                              info.st_ctim.tv_nsec,
                              static_cast<int64_t>(info.st_ino),
                              static_cast<int64_t>(info.st_dev)};
    return QByteArray(kMarkMagic) + QByteArray(reinterpret_cast<const char*>(fields), sizeof fields) + name + key;
}

}  // namespace

QByteArray ReadSource(const QByteArray& path, bool* ok)
{
    // The worker's own read: only a regular file, so a FIFO or a device cannot hold the run.
    QByteArray bytes;
    *ok = ReadSourceFile(path, &bytes) == 0;
    return bytes;
}

QString DefaultCacheFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    // A folder of its own: the program keeps its per-process run folders, named by number,
    // beside it when there is no runtime folder.
    return base + QStringLiteral("/veltro/results");
}

ResultCache::ResultCache(const QString& folder, const QString& libraryPath, bool ownFolder) : folder_(folder)
{
    if (folder_.isEmpty())
        return;
    const QString refusal = FolderRefusal(folder_, ownFolder);
    if (!refusal.isEmpty()) {
        refusal_ = folder_ + QStringLiteral(": ") + refusal;
        folder_.clear();
        return;
    }
    bool ok = false;
    const QByteArray library = ReadFile(libraryPath, &ok);
    if (!ok)
        folder_.clear();  // without the library's identity no entry could be trusted
    library_ = Digest(library);
}

QByteArray SettingsBytes(const SettingsFiles& files)
{
    const auto read = [](const QString& path) {
        QByteArray bytes;
        QString reason;
        if (!path.isEmpty())
            ReadDataFile(QFile::encodeName(path), kSettingsFileLimit, &bytes, &reason);
        return bytes;
    };
    // A file answers only for what it holds: every file behind it weighs too (a veltro.ini's
    // user's copy and defaults), each in its place and by its length.
    QByteArray bytes;
    for (const QString* file : {&files.file, &files.userCopy, &files.defaults}) {
        const QByteArray content = read(*file);
        bytes += QByteArray::number(content.size()) + ':' + content;
    }
    return bytes;
}

QByteArray AnalysisContext(const QByteArray& settingsBytes, const AnalysisRequest& request, InputEncoding encoding,
                           bool strictUnmappable)
{
    // Only the template's item list and limits reach the library from it.
    QByteArray context = Digest(settingsBytes);
    context.append(reinterpret_cast<const char*>(request.ItemNo), sizeof request.ItemNo);
    context.append(reinterpret_cast<const char*>(&request.FunctionLineLimit), 3 * sizeof(int32_t));
    context.append(static_cast<char>(encoding));
    context.append(strictUnmappable ? '\1' : '\0');
    return context;
}

QString ConfigurationDigest(const QByteArray& context)
{
    return QString::fromLatin1(Digest(context).toHex());
}

void ResultCache::SetContext(const QByteArray& settingsBytes, const AnalysisRequest& request, InputEncoding encoding,
                             bool strictUnmappable)
{
    context_ = library_ + AnalysisContext(settingsBytes, request, encoding, strictUnmappable);
}

QByteArray ResultCache::Key(const QByteArray& fileName, const QByteArray& fileBytes) const
{
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    hash.addData(context_);
    hash.addData(fileName + '\0');
    hash.addData(fileBytes);
    return hash.result().toHex();
}

QString ResultCache::EntryPath(const QByteArray& key) const
{
    return folder_ + QLatin1Char('/') + QString::fromLatin1(key.left(2)) + QLatin1Char('/') + QString::fromLatin1(key);
}

bool ResultCache::Load(const QByteArray& key, WorkerOutcome* outcome) const
{
    bool ok = false;
    const QByteArray entry = ReadEntry(EntryPath(key), &ok);
    // The entry names its whole key: one put under another file's key is no answer.
    const QByteArray head = kMagic + key;
    const qsizetype body = head.size() + static_cast<qsizetype>(sizeof(EntryHead));
    if (!ok || entry.size() < body + kCheck || !entry.startsWith(head) ||
        Check(entry.left(entry.size() - kCheck)) != entry.right(kCheck))
        return false;
    EntryHead fixed;
    std::memcpy(&fixed, entry.constData() + head.size(), sizeof fixed);
    if (!Lasting(fixed.state) || !TakeFields(fixed, outcome))
        return false;
    outcome->resultText = entry.mid(body, entry.size() - kCheck - body);
    outcome->peakKb = 0;
    return true;
}

void ResultCache::Store(const QByteArray& key, const WorkerOutcome& outcome) const
{
    const QString path = EntryPath(key);
    if (!MakeFolders(folder_, QString::fromLatin1(key.left(2))))
        return;  // a cache that cannot be written only costs time
    QByteArray entry = kMagic + key;
    EntryHead fixed = FieldsOf(outcome);
    fixed.peakKb = 0;  // the run's, not the file's
    entry.append(reinterpret_cast<const char*>(&fixed), sizeof fixed);
    entry.append(outcome.resultText);
    entry.append(Check(entry));
    WriteAtomically(path, entry);
}

QByteArray ResultCache::MarkName(const QByteArray& absolutePath) const
{
    return Digest(context_ + absolutePath).toHex();
}

QString ResultCache::MarkPath(const QByteArray& name) const
{
    return folder_ + QStringLiteral("/files/") + QString::fromLatin1(name.left(2)) + QLatin1Char('/') +
           QString::fromLatin1(name);
}

QByteArray ResultCache::Remembered(const QByteArray& absolutePath, const struct stat& info) const
{
    bool ok = false;
    const QByteArray name = MarkName(absolutePath);
    const QByteArray mark = ReadEntry(MarkPath(name), &ok);
    const QByteArray expected = MarkBytes(info, name, QByteArray());
    const qsizetype keySize = 2 * kDigest;
    if (!ok || mark.size() != expected.size() + keySize + kCheck || !mark.startsWith(expected) ||
        Check(mark.left(mark.size() - kCheck)) != mark.right(kCheck))
        return QByteArray();
    return mark.mid(expected.size(), keySize);
}

void ResultCache::Remember(const QByteArray& absolutePath, const struct stat& info, const QByteArray& key) const
{
    const QByteArray name = MarkName(absolutePath);
    if (!MakeFolders(folder_, QStringLiteral("files/") + QString::fromLatin1(name.left(2))))
        return;
    QByteArray mark = MarkBytes(info, name, key);
    mark.append(Check(mark));
    WriteAtomically(MarkPath(name), mark);
}

bool RunCached(const QList<InputFile>& files, const ResultCache& cache, const WorkerSettings& settings,
               const WorkerCallbacks& callbacks, int* interruptSignal, int* hits)
{
    if (!cache.enabled())
        return RunWorkers(files, settings, callbacks, interruptSignal);
    QList<InputFile> misses;
    QList<int> missIndex;
    QList<QByteArray> missKey;
    QList<struct stat> missStat;
    for (int i = 0; i < files.size(); ++i) {
        const QByteArray& path = files[i].bytes;
        struct stat info;
        const bool statted = stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
        // An unchanged file's key is remembered, not hashed again.
        QByteArray key = statted ? cache.Remembered(path, info) : QByteArray();
        const bool remembered = !key.isEmpty();
        if (!remembered) {
            bool ok = false;
            const QByteArray bytes = ReadSource(path, &ok);
            key = ok ? cache.Key(BaseName(path), bytes) : QByteArray();
        }
        WorkerOutcome outcome;
        if (!key.isEmpty() && cache.Load(key, &outcome)) {
            if (!remembered && statted)
                cache.Remember(path, info, key);
            ++*hits;
            callbacks.done(i, outcome);
            continue;
        }
        misses.append(files[i]);
        missIndex.append(i);
        missKey.append(statted ? key : QByteArray());
        missStat.append(info);
    }
    if (misses.isEmpty())
        return true;  // no worker to start
    WorkerCallbacks inner = callbacks;
    inner.done = [&](int index, WorkerOutcome& outcome) {
        // A file changed meanwhile keeps no entry.
        if (Lasting(static_cast<int32_t>(outcome.state)) && !missKey[index].isEmpty()) {
            bool ok = false;
            const QByteArray& path = misses[index].bytes;
            const QByteArray bytes = ReadSource(path, &ok);
            if (ok && cache.Key(BaseName(path), bytes) == missKey[index]) {
                cache.Store(missKey[index], outcome);
                cache.Remember(path, missStat[index], missKey[index]);
            }
        }
        callbacks.done(missIndex[index], outcome);
    };
    return RunWorkers(misses, settings, inner, interruptSignal);
}
