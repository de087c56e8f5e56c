// The program's run: its library, the copy phase of a run as the main window does it, and the
// user's file it names. The program's own; the runner and the language server run the library
// through their workers.
#ifndef VELTRO_PROGRAM_RUN_H
#define VELTRO_PROGRAM_RUN_H

#include "analysis_run.h"

#include <QByteArray>
#include <QString>

class Settings;

// The library file; empty (the default) means the one the program's layout places beside it.
void SetLibraryPath(const QString& path);
QString LibraryPath();

// CallLibrary (analysis_run.h) on LibraryPath().
bool CallLibrary(AnalysisRequest* request);

// The copy phase of a run, as the main window does it: sets
// SourceFilePath = folder + "/" + fileName, copies into `workFolder` (default WorkFolder()),
// BuildRequest, sets Path and calls the library on the settings' Request. False on any
// copy-phase failure.
bool RunAnalysis(Settings& settings, const QString& folder, const QString& fileName,
                 const QString& workFolder = QString());
// The same by the bytes of the names; SourceFileBytes keeps them, SourceFilePath shows them.
bool RunAnalysis(Settings& settings, const QByteArray& folder, const QByteArray& fileName,
                 const QString& workFolder = QString());

// SourceFileBytes while it is the path SourceFilePath shows, else SourceFilePath's own bytes
// (a caller that set only the text).
QByteArray SourcePathBytes();

#endif
