// The settings a run uses: --settings FILE, else the user's copy, else the installed defaults;
// beside the program, its own file.
#ifndef VELTRO_CLI_SETTINGS_FILE_H
#define VELTRO_CLI_SETTINGS_FILE_H

#include "layout.h"
#include "settings.h"

#include <QString>

// Loads the settings into `settings`, made afresh for the file found; `settingsFile` empty means
// the placed layout's own. Warnings go to standard error. False with *error set when the file is
// missing or bad.
bool LoadRunSettings(const QString& settingsFile, const Layout& placed, Settings* settings, QString* error);

#endif
