// The settings a run uses: --settings FILE, else the program folder's inifile/Veltro.ini.
#ifndef VELTRO_CLI_SETTINGS_FILE_H
#define VELTRO_CLI_SETTINGS_FILE_H

#include <QString>
#include <QTemporaryDir>
#include <memory>

// Loads the settings into the item tables (ProgramFolder already set); `settingsFile` empty
// means the program folder's own. False with *error set when the file is missing or bad.
// A named file is read through a folder of its own, *settingsRoot, which ProgramFolder then
// points at: keep it while reading further texts from the settings.
bool LoadRunSettings(const QString& settingsFile, std::unique_ptr<QTemporaryDir>* settingsRoot, QString* error);

#endif
