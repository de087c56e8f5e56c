// The settings a run uses, in their order: --settings FILE alone, as it stands; else a veltro.ini
// that applies, with the keys it lacks from the user's copy, then the installed defaults; else
// the user's copy and the defaults. Beside the program, its own file stands for the user's copy.
#ifndef VELTRO_CLI_SETTINGS_FILE_H
#define VELTRO_CLI_SETTINGS_FILE_H

#include "layout.h"
#include "settings.h"

#include <QString>

// Loads the settings into `settings`, made afresh for the files found: `settingsFile` (--settings)
// when given, else `projectFile` (a veltro.ini) when given, else the placed layout's own.
// Warnings go to standard error. False with *error set when a file is missing or bad.
bool LoadRunSettings(const QString& settingsFile, const QString& projectFile, const Layout& placed, Settings* settings,
                     QString* error);
// The same without a veltro.ini.
inline bool LoadRunSettings(const QString& settingsFile, const Layout& placed, Settings* settings, QString* error)
{
    return LoadRunSettings(settingsFile, QString(), placed, settings, error);
}

#endif
