// One analysis without windows: copy the file into a working folder, build the request, call
// the library, and say what the status means. The main window and the runner both use it.
#ifndef VELTRO_ANALYSIS_RUN_H
#define VELTRO_ANALYSIS_RUN_H

#include "message.h"
#include "source_encoding.h"
#include "veltro.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A read that failed on a path that is no regular file (a FIFO, a device, a folder).
const int kNotRegularFile = -1;

// Reads a regular file whole, without waiting on a FIFO or reading a device; 0, or the
// system's error number (kNotRegularFile) on failure.
int ReadSourceFile(const QByteArray& path, QByteArray* bytes);
// Why ReadSourceFile failed, in Japanese, with the system's reason.
QString ReadFailureText(int error);

// What the last copy found: the encoding it assumed, why it failed, what it says anyway
// (characters replaced, a NUL in the code).
struct CopyReport {
    SourceEncoding encoding = SourceEncoding::Ascii;
    QString failure;
    QStringList notices;
};
const CopyReport& LastCopyReport();

// Copies `sourcePath` into `folder` under its own name, replacing an older copy; other
// encodings are converted to CP932 (see source_encoding.h). Returns the copy's path, or the
// empty text on failure; LastCopyReport() tells more.
QString CopyIntoFolder(const QString& sourcePath, const QString& folder);
// The same by the path's bytes; returns the copy's path as bytes.
QByteArray CopyIntoFolder(const QByteArray& sourcePath, const QString& folder);

// Path = the path's bytes (UTF-8 file-system names), blank padded and cut at 255;
// PathLength = twice its number of characters, never less than its length in bytes.
void SetRequestPath(AnalysisRequest* request, const QString& path);
void SetRequestPath(AnalysisRequest* request, const QByteArray& path);
inline void SetRequestPath(AnalysisRequest* request, const char* path)
{
    SetRequestPath(request, QString::fromUtf8(path));
}

// The analysis library at one path, loaded at its first call and kept loaded for the life of
// the process, as the program binds it once. The library writes its result file into the
// current folder.
class AnalysisLibrary {
public:
    explicit AnalysisLibrary(const QString& path) : path_(path) {}
    const QString& Path() const { return path_; }
    // Calls VeltroProc; false when the library or its entry cannot be found (Failure() says why).
    bool Call(AnalysisRequest* request);
    const QString& Failure() const { return failure_; }

private:
    QString path_;
    VeltroProcFn proc_ = nullptr;
    QString failure_;
};

// Calls the library at `libraryPath` (loaded once per path); a failure is the copy's
// (LastCopyReport()).
bool CallLibrary(AnalysisRequest* request, const QString& libraryPath);

struct RunMessage {
    QString text;
    QString title;
    MessageIcon icon;
};

// Message of a non-zero status ("字句解析に失敗しました。" ..., "予想外のエラーが見つかりました。"
// for any unknown one); title "メッセージ". A detail (where a refused source failed) goes on
// the next line.
RunMessage StatusMessage(uint32_t status, const QString& detail = QString());
// "ファイルのコピーに失敗しました。", critical: any failure of the copy phase; a reason goes on
// the next line.
RunMessage CopyFailedMessage(const QString& reason = QString());
// "テンポラリファイルの削除に失敗しました。", critical: any failure of the cleanup phase.
RunMessage CleanupFailedMessage();

#endif
