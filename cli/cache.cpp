#include "cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>

namespace {

// BLAKE2b: a cryptographic hash, several times faster here than SHA-256.
const char kMagic[] = "veltro-cache 2\n";

// What an entry holds before the result text: the outcome's state and where it stopped.
struct EntryHead {
    int32_t state;
    int32_t line;
    uint32_t codePoint;
    AnalysisRequest request;
};
const qsizetype kDigest = 32;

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

} // namespace

QString DefaultCacheFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/veltro");
}

ResultCache::ResultCache(const QString& folder, const QString& libraryPath) : folder_(folder)
{
    bool ok = false;
    const QByteArray library = ReadFile(libraryPath, &ok);
    if (!ok)
        folder_.clear();  // without the library's identity no entry could be trusted
    library_ = Digest(library);
}

void ResultCache::SetContext(const QByteArray& settingsBytes, const AnalysisRequest& request, InputEncoding encoding)
{
    // Only the template's item list and limits reach the library from it.
    QByteArray context = library_ + Digest(settingsBytes);
    context.append(reinterpret_cast<const char*>(request.ItemNo), sizeof request.ItemNo);
    context.append(reinterpret_cast<const char*>(&request.FunctionLineLimit), 3 * sizeof(int32_t));
    context.append(static_cast<char>(encoding));
    context_ = context;
}

QByteArray ResultCache::Key(const QString& fileName, const QByteArray& fileBytes) const
{
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    hash.addData(context_);
    hash.addData(QFile::encodeName(fileName) + '\0');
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
    if (!ok || entry.size() < body + kDigest || !entry.startsWith(kMagic) ||
        Digest(entry.left(entry.size() - kDigest)) != entry.right(kDigest))
        return false;
    EntryHead fixed;
    std::memcpy(&fixed, entry.constData() + head, sizeof fixed);
    if (fixed.state != static_cast<int32_t>(FileState::Analysed) && fixed.state != static_cast<int32_t>(FileState::NotUtf8) &&
        fixed.state != static_cast<int32_t>(FileState::Unconvertible))
        return false;
    outcome->state = static_cast<FileState>(fixed.state);
    outcome->line = fixed.line;
    outcome->codePoint = fixed.codePoint;
    outcome->request = fixed.request;
    outcome->resultText = entry.mid(body, entry.size() - kDigest - body);
    outcome->peakKb = 0;
    return true;
}

void ResultCache::Store(const QByteArray& key, const WorkerOutcome& outcome) const
{
    const QString path = EntryPath(key);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;  // a cache that cannot be written only costs time
    QByteArray entry(kMagic);
    EntryHead fixed;
    std::memset(&fixed, 0, sizeof fixed);
    fixed.state = static_cast<int32_t>(outcome.state);
    fixed.line = outcome.line;
    fixed.codePoint = outcome.codePoint;
    fixed.request = outcome.request;
    entry.append(reinterpret_cast<const char*>(&fixed), sizeof fixed);
    entry.append(outcome.resultText);
    entry.append(Digest(entry));
    // QSaveFile writes a private temporary file beside the entry and renames it into place.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(entry) == entry.size())
        file.commit();
}

bool RunCached(const QList<InputFile>& files, const ResultCache& cache, const WorkerSettings& settings,
               const WorkerCallbacks& callbacks, int* interruptSignal, int* hits)
{
    if (!cache.enabled())
        return RunWorkers(files, settings, callbacks, interruptSignal);
    QList<InputFile> misses;
    QList<int> missIndex;
    QList<QByteArray> missKey;
    for (int i = 0; i < files.size(); ++i) {
        bool ok = false;
        const QByteArray bytes = ReadFile(files[i].absolute, &ok);
        const QByteArray key = ok ? cache.Key(QFileInfo(files[i].absolute).fileName(), bytes) : QByteArray();
        WorkerOutcome outcome;
        if (ok && cache.Load(key, &outcome)) {
            ++*hits;
            callbacks.done(i, outcome);
            continue;
        }
        misses.append(files[i]);
        missIndex.append(i);
        missKey.append(key);
    }
    if (misses.isEmpty())
        return true;  // no worker to start
    WorkerCallbacks inner = callbacks;
    inner.done = [&](int index, WorkerOutcome& outcome) {
        // What the bytes decide is kept; crashes, timeouts and read failures may not recur.
        // A file changed meanwhile keeps no entry.
        const bool lasting = outcome.state == FileState::Analysed || outcome.state == FileState::NotUtf8 ||
                             outcome.state == FileState::Unconvertible;
        if (lasting && !missKey[index].isEmpty()) {
            bool ok = false;
            const QByteArray bytes = ReadFile(misses[index].absolute, &ok);
            if (ok && cache.Key(QFileInfo(misses[index].absolute).fileName(), bytes) == missKey[index])
                cache.Store(missKey[index], outcome);
        }
        callbacks.done(missIndex[index], outcome);
    };
    return RunWorkers(misses, settings, inner, interruptSignal);
}
