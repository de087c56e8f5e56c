// One group of settings as an object: the settings file it reads and writes, the item tables
// loaded from it, and the request record built from the tables. The program holds one
// (ProgramSettings, tables.h) and hands it to its windows; the runner holds one per settings
// file in use, the language server one.
#ifndef VELTRO_SETTINGS_H
#define VELTRO_SETTINGS_H

#include "inifile.h"
#include "item_catalog.h"
#include "message.h"
#include "scoring.h"
#include "veltro.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

// The item numbers in their fixed order, page after page (item_catalog.h).
inline constexpr std::array<int, kItemCount> ItemOrder = ItemNumbers<int>();
// Index into ItemOrder of each page's first item; entry kItemPageCount is kItemCount.
inline constexpr std::array<int, kItemPageCount + 1> ItemGroupStart = ItemPageStarts();
// Page captions of the groups ("規約", "条件式", ...).
QString ItemGroupCaption(int group);

// The bounds of the three limits: what the settings dialog accepts, and what a load and the
// runner's --limits take. The dialog sets no lower bound on the line length, so a load takes
// any length it may have saved; only --limits asks for at least one byte, since a line of 0
// bytes would make every line too long.
inline constexpr int32_t kFunctionLinesMin = 30;
inline constexpr int32_t kFunctionLinesMax = 300;
inline constexpr int32_t kCommentRateMin = 0;
inline constexpr int32_t kCommentRateMax = 100;
inline constexpr int32_t kLineLengthMin = 1;
inline constexpr int32_t kLineLengthMax = 1000;

// Parses a number as the settings and the dialog accept it: decimal digits with an optional
// sign, decimal point or exponent, surrounding blanks allowed; false for anything else.
bool ParseNumber(const QString& text, double* value);
// A number rounded half to even into 32 bits; false when not a number or out of range.
bool ToInt32(const QString& text, int32_t* value);
// A number as a single-precision float; false when not a number or out of float range.
bool ToFloat(const QString& text, float* value);

// The dialog's checks on the limit fields, in order; the first failure's message
// ("関数の行数を指定してください。" ...), or the empty text when all pass.
QString CheckLimitTexts(const QString& functionLines, const QString& lineLength);
// The comment rate's check, after those: empty, not a number, or outside the bounds above (a
// rate the next load would refuse); the message, or the empty text when it can be saved.
QString CheckCommentRateText(const QString& commentRate);

class Settings {
public:
    // Reads and writes `files`. Warnings go to `show`, or to ShowMessage when it is empty.
    explicit Settings(const SettingsFiles& files = SettingsFiles(), MessageBoxFunction show = MessageBoxFunction());
    // Reads and writes the files `where` names at each use: a program whose folder or layout may
    // change under it (its tests point it elsewhere) finds them afresh.
    explicit Settings(std::function<SettingsFiles()> where, MessageBoxFunction show = MessageBoxFunction());

    SettingsFiles Files() const;

    // GetIniString and WriteIniString (inifile.h) on this group's file.
    QString GetString(const QString& section, const QString& key) const;
    void WriteString(const QString& section, const QString& key, const QString& value) const;

    // LoadSettings: fills the tables from the file in the load order (item 158 with group 2),
    // then runs BuildRequest. Stops at the first value that does not convert or lies outside
    // the bounds above (weights 0-100), keeping what was read and skipping BuildRequest;
    // returns false then. A file of Files().Chain() saved as UTF-8 is refused with a warning box
    // before any key is read.
    bool Load();
    // Why the last Load failed ("[ANALYSISNO] A00001=5: 30 から 300 の範囲にありません。", with the
    // file in brackets when one behind the first gave the value), empty after a success.
    const QString& LoadFailure() const { return loadFailure_; }

    // Fills Request's item list from ItemEnabled in ItemOrder (only 1 enables), copies the
    // limit of items 1, 7 and 99 when enabled, ends the list with 0; nothing else is touched.
    void BuildRequest();

    // --- Saving, as the settings dialog's "設定" does it, page by page ---

    // One page: sets ItemEnabled of the group's items from `ticked` (group order), then writes
    // their CONFIG keys as "1" or "0". `count` must be the page's number of items: otherwise
    // nothing is stored or written and it returns false.
    bool SaveGroupEnabled(int group, const bool* ticked, int count);
    // After page 1: converts and stores FunctionLineLimit, CommentRateLimit and LineLengthLimit
    // in that order, then writes A00001, A00007 and A00099. On a text that does not convert it
    // stops there, writes nothing and returns false (limits stored before it stay stored).
    bool SaveLimits(const QString& functionLines, const QString& commentRate, const QString& lineLength);

    // The item tables, 0 until loaded. ItemEnabled holds the CONFIG values by item number
    // (only 1 enables an item); the limits are the ANALYSISNO values of items 1, 7 and 99;
    // RaderWeight holds the RADER weights by item number and axis.
    int32_t ItemEnabled[kItemNumberSlots] = {};
    int32_t FunctionLineLimit = 0;
    int32_t CommentRateLimit = 0;
    int32_t LineLengthLimit = 0;
    RaderWeightTable RaderWeight = {};
    // The request record in the library's byte layout: BuildRequest writes the item list and the
    // limits, a run the path, the library the status and the counts. Nothing resets it.
    AnalysisRequest Request = {};

private:
    QString ReadValue(const QString& section, const QString& key);
    bool Refuse(const QString& section, const QString& key, const QString& text, const QString& why);
    bool ReadInt(const QString& section, const QString& key, int32_t* target, int32_t low, int32_t high);
    bool ReadWeight(const QString& section, const QString& key, float* target);

    SettingsFiles files_;
    std::function<SettingsFiles()> where_;
    MessageBoxFunction show_;
    QString loadFailure_;
    QString answeredBy_;  // the file behind the first that gave the value last read, if any
};

#endif
