// Loading the item tables from the settings file, saving what the settings dialog changes, and
// building the request record from the tables.
#ifndef VELTRO_SETTINGS_H
#define VELTRO_SETTINGS_H

#include <QString>
#include <cstdint>

// Parses a number as the settings and the dialog accept it: decimal digits with an optional
// sign, decimal point or exponent, surrounding blanks allowed; false for anything else.
bool ParseNumber(const QString& text, double* value);
// A number rounded half to even into 32 bits; false when not a number or out of range.
bool ToInt32(const QString& text, int32_t* value);
// A number as a single-precision float; false when not a number or out of float range.
bool ToFloat(const QString& text, float* value);

// Fills the item tables from the settings file in the load order (item 158 with group 2),
// then runs BuildRequest. Stops at the first value that does not convert or lies outside what
// the settings dialog accepts (limits 30-300, 0-100 and 1-1000; weights 0-100), keeping what
// was read and skipping BuildRequest; returns false then. A file saved as UTF-8 is refused
// with a warning box before any key is read.
bool LoadSettings();
// Why the last LoadSettings failed ("[ANALYSISNO] A00001=5: 30 から 300 の範囲にありません。"),
// empty after a success.
QString SettingsLoadFailure();

// Fills Request's item list from ItemEnabled in ItemOrder (only 1 enables), copies the limit
// of items 1, 7 and 99 when enabled, ends the list with 0; nothing else is touched.
void BuildRequest();

// --- Saving, as the settings dialog's "設定" does it, page by page ---

// The dialog's checks on the limit fields, in order; the first failure's message
// ("関数の行数を指定してください。" ...), or the empty text when all pass.
QString CheckLimitTexts(const QString& functionLines, const QString& lineLength);

// One page: sets ItemEnabled of the group's items from `ticked` (group order), then writes
// their CONFIG keys as "1" or "0".
void SaveGroupEnabled(int group, const bool* ticked);

// After page 1: converts and stores FunctionLineLimit, CommentRateLimit and LineLengthLimit in
// that order, then writes A00001, A00007 and A00099. On a text that does not convert it stops
// there, writes nothing and returns false (limits stored before it stay stored).
bool SaveLimits(const QString& functionLines, const QString& commentRate, const QString& lineLength);

#endif
