// The shared tables of the program: its one settings object with the item tables and the one
// request record handed to the library, the values its windows pass on, and where its files
// are. Only the program and its windows use this module; the runner and the language server
// hold settings objects of their own (settings.h) and spell their layout out (layout.h).
#ifndef VELTRO_TABLES_H
#define VELTRO_TABLES_H

#include "settings.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// The program's settings: its settings file, the item tables and the request, for the life of
// the process.
extern Settings ProgramSettings;

// The program's tables by the names the windows and their tests know them by.
inline int32_t (&ItemEnabled)[kItemNumberSlots] = ProgramSettings.ItemEnabled;
inline int32_t& FunctionLineLimit = ProgramSettings.FunctionLineLimit;
inline int32_t& CommentRateLimit = ProgramSettings.CommentRateLimit;
inline int32_t& LineLengthLimit = ProgramSettings.LineLengthLimit;
inline RaderWeightTable& RaderWeight = ProgramSettings.RaderWeight;
inline AnalysisRequest& Request = ProgramSettings.Request;

// The program's settings operations, on ProgramSettings (settings.h tells what each does).
bool LoadSettings();
QString SettingsLoadFailure();
void BuildRequest();
bool SaveGroupEnabled(int group, const bool* ticked, int count);
bool SaveLimits(const QString& functionLines, const QString& commentRate, const QString& lineLength);

// Axis values of the last scoring (0..5), slot 6 a spare: the summary window keeps them here
// and hands them to the chart.
extern int16_t AxisScore[kAxisScoreSlots];
// Item the summary window last asked the detail window for; 0 means the whole result file.
extern int16_t DetailItemNo;
// The user's own file chosen for the last run (not its copy), as shown.
extern QString SourceFilePath;
// The same path as the file system's bytes, which a name that is not UTF-8 needs; see
// SourcePathBytes().
extern QByteArray SourceFileBytes;
// The program's folder (no trailing "/"); tests point it at their own temporary folder.
extern QString ProgramFolder;

// Paths under ProgramFolder, or where the active layout (layout.h) puts them when installed.
QString SettingsFilePath();         // <ProgramFolder>/inifile/Veltro.ini, or the user's copy
QString DefaultSettingsFilePath();  // answers for keys the settings file lacks; empty beside the program
QString RunFolder();                // the current folder: <ProgramFolder>, or one per running program
QString WorkFolder();               // <RunFolder>/work
QString ResultFilePath();           // <RunFolder>/AnalysisResult.txt
QString HelpFolder();               // <ProgramFolder>/help, or the installed one (start page index.html)
// The program's settings file with its defaults: what GetIniString reads.
SettingsFiles ProgramSettingsFiles();
// GetIniString and WriteIniString (inifile.h) on ProgramSettingsFiles().
QString GetIniString(const QString& section, const QString& key);
void WriteIniString(const QString& section, const QString& key, const QString& value);

// Back to the state before any load (tables, record and the other shared values zeroed);
// ProgramFolder is left alone. For tests.
void ResetTables();

#endif
