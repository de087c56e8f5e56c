// Each file's outcome kept on disk, so that a run over an unchanged tree analyses nothing.
// The key hashes all the analysis depends on: the file's bytes and name, the settings file,
// the request template (items and limits), the input-encoding and unmappable modes and the
// library's bytes. An entry carries the outcome without the analysed copy: a report that
// quotes the source (HTML) does not use the cache.
// Entries are written to a private file and renamed into place, so runners sharing a folder
// never see half an entry; an entry whose checksum fails is taken as missing and rewritten.
#ifndef VELTRO_CLI_CACHE_H
#define VELTRO_CLI_CACHE_H

#include "workers.h"

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

class ResultCache {
public:
    // An empty folder turns the cache off.
    ResultCache(const QString& folder, const QString& libraryPath);
    bool enabled() const { return !folder_.isEmpty(); }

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
    QString MarkPath(const QByteArray& absolutePath) const;
    QString folder_;
    QByteArray library_;
    QByteArray context_;
};

// A source read by its bytes' name: a name need not decode.
QByteArray ReadSource(const QByteArray& path, bool* ok);

// The default folder: $XDG_CACHE_HOME/veltro/results, else ~/.cache/veltro/results.
QString DefaultCacheFolder();

// RunWorkers over the files the cache cannot answer; the answered ones go to `done` first
// and are added to *hits.
bool RunCached(const QList<InputFile>& files, const ResultCache& cache, const WorkerSettings& settings,
               const WorkerCallbacks& callbacks, int* interruptSignal, int* hits);

#endif
