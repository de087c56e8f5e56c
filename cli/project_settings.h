// Settings that travel with the repository: a veltro.ini (the settings file's format) in a
// source's folder or above it, up to the repository's root, applies to that source, the
// nearest one winning. Outside a repository the search stops at the current folder, or at
// the source's own folder when that is not below it, so a stray file higher up never applies.
#ifndef VELTRO_CLI_PROJECT_SETTINGS_H
#define VELTRO_CLI_PROJECT_SETTINGS_H

#include "inputs.h"

#include <QHash>
#include <QList>
#include <QString>

class ProjectSettings {
public:
    // The veltro.ini for a source, or the empty text when none applies.
    QString For(const QString& absoluteFile);

private:
    QString Search(const QString& folder);
    QHash<QString, QString> byFolder_;
};

struct SettingsGroup {
    QString settingsFile;  // empty: the run's default settings
    QList<int> files;      // indexes into the run's inputs, in order
};

// The inputs split by the settings file that applies, in order of first use. With
// `explicitSettings` (--settings) every file takes it.
QList<SettingsGroup> GroupBySettings(const QList<InputFile>& files, const QString& explicitSettings);

#endif
