// File names are the file system's bytes: kept as bytes wherever a file is opened, listed or
// written, and decoded only to be shown.
#ifndef VELTRO_FILE_NAMES_H
#define VELTRO_FILE_NAMES_H

#include <QByteArray>
#include <QList>
#include <QString>

// A path's bytes for reading: UTF-8 as it is, else CP932 when it decodes, else UTF-8 with
// each stray byte shown as U+FFFD.
QString DisplayName(const QByteArray& bytes);

// "folder/name", the folder's bytes as given ("/" joins without doubling).
QByteArray JoinPath(const QByteArray& folder, const QByteArray& name);
// "a//b/./c/" -> "a/b/c"; ".." is left alone, as links make it mean something else.
QByteArray CleanPath(const QByteArray& path);
// `path` made absolute against the current folder and cleaned as Qt cleans a path's text:
// "." and doubled "/" go, and ".." takes away the name before it.
QByteArray AbsolutePath(const QByteArray& path);
// What follows the last "/", or the whole path.
QByteArray FileNamePart(const QByteArray& path);
// What precedes the last "/" ("/" for a file in the root, "." for a bare name).
QByteArray FolderPart(const QByteArray& path);

// The regular files of `folder` (links followed, hidden ones left out) whose names end in
// ".c" (any case), ordered by their readable rendering without regard to case.
QList<QByteArray> CFileNames(const QByteArray& folder);

// True when `path` is a regular file (links followed).
bool IsRegularFile(const QByteArray& path);

#endif
