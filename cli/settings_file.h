// The settings a run uses: --settings FILE, else the user's copy, else the installed defaults;
// beside the program, its own file.
#ifndef VELTRO_CLI_SETTINGS_FILE_H
#define VELTRO_CLI_SETTINGS_FILE_H

#include <QString>

// Loads the settings into the item tables (the layout already in use); `settingsFile` empty
// means the layout's own. False with *error set when the file is missing or bad.
bool LoadRunSettings(const QString& settingsFile, QString* error);

#endif
