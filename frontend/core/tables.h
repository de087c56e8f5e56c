// The shared tables of the front end: process-wide data that start-up loads, the windows and
// the runner read, and the one request record handed to the library.
#ifndef VELTRO_TABLES_H
#define VELTRO_TABLES_H

#include "item_catalog.h"
#include "veltro.h"

#include <QString>
#include <array>
#include <cstdint>

inline constexpr int kItemNumberSlots = 1001;  // per-item tables are indexed by item number 0..1000
inline constexpr int kRaderAxisCount = 6;      // S, C, D, P, A, K

// The 48 item numbers in their fixed order, page after page (item_catalog.h).
inline constexpr std::array<int, kItemCount> ItemOrder = ItemNumbers<int>();
// Index into ItemOrder of each page's first item; entry kItemPageCount is kItemCount.
inline constexpr std::array<int, kItemPageCount + 1> ItemGroupStart = ItemPageStarts();
// Page captions of the groups ("規約", "条件式", ...).
QString ItemGroupCaption(int group);
// Key letters of the six axes in axis order: "SCDPAK".
extern const char RaderAxisLetters[kRaderAxisCount + 1];

// CONFIG values by item number; only 1 enables an item. 0 until loaded.
extern int32_t ItemEnabled[kItemNumberSlots];
// ANALYSISNO values for items 1, 7 and 99. 0 until loaded.
extern int32_t FunctionLineLimit;
extern int32_t CommentRateLimit;
extern int32_t LineLengthLimit;
// RADER weights by item number and axis. 0 until loaded.
extern float RaderWeight[kItemNumberSlots][kRaderAxisCount];

// Axis values of the last scoring (0..5), slot 6 a spare.
extern int16_t AxisScore[7];
// The one request record, held in the library's byte layout for the life of the process.
extern AnalysisRequest Request;
// Item shown by the detail window; 0 means the whole result file.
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

// Back to the state before any load (tables, record and the other shared values zeroed);
// ProgramFolder is left alone. For tests.
void ResetTables();

#endif
