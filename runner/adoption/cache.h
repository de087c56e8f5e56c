// Each file's outcome kept on disk, so that a run over an unchanged tree analyses nothing.
// The key hashes all the analysis depends on: the file's bytes and name, the settings file,
// the request template (items and limits), the input-encoding and unmappable modes and the
// library's bytes. An entry carries the outcome without the analysed copy: a report that
// quotes the source (HTML) does not use the cache.
// Entries are written through the one writer, so runners sharing a folder never see half an
// entry; an entry whose checksum fails, or that names another key, is taken as missing and
// rewritten. Entries are read without following links, as regular files within a bound.
#ifndef VELTRO_CLI_CACHE_H
#define VELTRO_CLI_CACHE_H

#include "settings.h"
#include "workers.h"

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

class ResultCache {
public:
    // An empty folder turns the cache off. A folder that is a link, is another user's or that
    // others may write is not used either (refusal() says why); a missing one is made private.
    // `ownFolder`: the default folder, which is closed to others when an older version left it open.
    ResultCache(const QString& folder, const QString& libraryPath, bool ownFolder = false);
    bool enabled() const { return !folder_.isEmpty(); }
    const QString& refusal() const { return refusal_; }

    // What the following keys depend on besides the file: called for each settings file.
    void SetContext(const QByteArray& settingsBytes, const AnalysisRequest& request, InputEncoding encoding,
                    bool strictUnmappable);

    QByteArray Key(const QByteArray& fileName, const QByteArray& fileBytes) const;
    bool Load(const QByteArray& key, WorkerOutcome* outcome) const;
    void Store(const QByteArray& key, const WorkerOutcome& outcome) const;

    // The key taken of a file whose size, times, inode and device are still `info`, so that an
    // unchanged file is not read and hashed again; empty when unknown.
    QByteArray Remembered(const QByteArray& absolutePath, const struct stat& info) const;
    void Remember(const QByteArray& absolutePath, const struct stat& info, const QByteArray& key) const;

private:
    QString EntryPath(const QByteArray& key) const;
    QByteArray MarkName(const QByteArray& absolutePath) const;
    QString MarkPath(const QByteArray& name) const;
    QString folder_;
    QString refusal_;
    QByteArray library_;
    QByteArray context_;
};

// The settings in force, the file and those behind it, as keys and digests take them.
QByteArray SettingsBytes(const SettingsFiles& files);
// What an analysis depends on besides the file and the library: the settings' bytes, the
// request template (items and limits) and the input-encoding and unmappable modes.
QByteArray AnalysisContext(const QByteArray& settingsBytes, const AnalysisRequest& request, InputEncoding encoding,
                           bool strictUnmappable);
// The same as a digest in hex: shards to be merged must agree on it.
QString ConfigurationDigest(const QByteArray& context);

// A source read by its bytes' name: a name need not decode.
QByteArray ReadSource(const QByteArray& path, bool* ok);

// The default folder: $XDG_CACHE_HOME/veltro/results, else ~/.cache/veltro/results.
QString DefaultCacheFolder();

// RunWorkers over the files the cache cannot answer; the answered ones go to `done` first
// and are added to *hits.
bool RunCached(const QList<InputFile>& files, const ResultCache& cache, const WorkerSettings& settings,
               const WorkerCallbacks& callbacks, int* interruptSignal, int* hits);

#endif
