#include "cache.h"

#include "analysis_run.h"
#include "frames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// BLAKE2b: a cryptographic hash, several times faster here than SHA-256.
const char kMagic[] = "veltro-cache 7\n";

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

QByteArray BaseName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// A private file beside the target, renamed into place: readers see the old file or the whole
// new one. No fsync: after a crash a cut file fails its checksum and is replaced.
void WriteAtomically(const QString& path, const QByteArray& bytes)
{
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return;
    const bool written = write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    if (close(fd) != 0 || !written || rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        unlink(temporary.constData());
}

// What tells that a file is as it was when its key was taken: any write changes its ctime.
QByteArray MarkBytes(const struct stat& info, const QByteArray& key)
{
    const int64_t fields[] = {info.st_size,
                              info.st_mtim.tv_sec,
                              info.st_mtim.tv_nsec,
                              info.st_ctim.tv_sec,
                              info.st_ctim.tv_nsec,
                              static_cast<int64_t>(info.st_ino),
                              static_cast<int64_t>(info.st_dev)};
    return QByteArray("veltro-mark 1\n") + QByteArray(reinterpret_cast<const char*>(fields), sizeof fields) + key;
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

ResultCache::ResultCache(const QString& folder, const QString& libraryPath) : folder_(folder)
{
    bool ok = false;
    const QByteArray library = ReadFile(libraryPath, &ok);
    if (!ok)
        folder_.clear();  // without the library's identity no entry could be trusted
    library_ = Digest(library);
}

void ResultCache::SetContext(const QByteArray& settingsBytes, const AnalysisRequest& request, InputEncoding encoding,
                             bool strictUnmappable)
{
    // Only the template's item list and limits reach the library from it.
    QByteArray context = library_ + Digest(settingsBytes);
    context.append(reinterpret_cast<const char*>(request.ItemNo), sizeof request.ItemNo);
    context.append(reinterpret_cast<const char*>(&request.FunctionLineLimit), 3 * sizeof(int32_t));
    context.append(static_cast<char>(encoding));
    context.append(strictUnmappable ? '\1' : '\0');
    context_ = context;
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
    const QByteArray entry = ReadFile(EntryPath(key), &ok);
    const qsizetype head = static_cast<qsizetype>(std::strlen(kMagic));
    const qsizetype body = head + static_cast<qsizetype>(sizeof(EntryHead));
    if (!ok || entry.size() < body + kCheck || !entry.startsWith(kMagic) ||
        Check(entry.left(entry.size() - kCheck)) != entry.right(kCheck))
        return false;
    EntryHead fixed;
    std::memcpy(&fixed, entry.constData() + head, sizeof fixed);
    if (!Lasting(fixed.state) || !TakeFields(fixed, outcome))
        return false;
    outcome->resultText = entry.mid(body, entry.size() - kCheck - body);
    outcome->peakKb = 0;
    return true;
}

void ResultCache::Store(const QByteArray& key, const WorkerOutcome& outcome) const
{
    const QString path = EntryPath(key);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;  // a cache that cannot be written only costs time
    QByteArray entry(kMagic);
    EntryHead fixed = FieldsOf(outcome);
    fixed.peakKb = 0;  // the run's, not the file's
    entry.append(reinterpret_cast<const char*>(&fixed), sizeof fixed);
    entry.append(outcome.resultText);
    entry.append(Check(entry));
    WriteAtomically(path, entry);
}

QString ResultCache::MarkPath(const QByteArray& absolutePath) const
{
    const QByteArray name = Digest(context_ + absolutePath).toHex();
    return folder_ + QStringLiteral("/files/") + QString::fromLatin1(name.left(2)) + QLatin1Char('/') +
           QString::fromLatin1(name);
}

QByteArray ResultCache::Remembered(const QByteArray& absolutePath, const struct stat& info) const
{
    bool ok = false;
    const QByteArray mark = ReadFile(MarkPath(absolutePath), &ok);
    const QByteArray expected = MarkBytes(info, QByteArray());
    const qsizetype keySize = 2 * kDigest;
    if (!ok || mark.size() != expected.size() + keySize + kCheck || !mark.startsWith(expected) ||
        Check(mark.left(mark.size() - kCheck)) != mark.right(kCheck))
        return QByteArray();
    return mark.mid(expected.size(), keySize);
}

void ResultCache::Remember(const QByteArray& absolutePath, const struct stat& info, const QByteArray& key) const
{
    const QString path = MarkPath(absolutePath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    QByteArray mark = MarkBytes(info, key);
    mark.append(Check(mark));
    WriteAtomically(path, mark);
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
