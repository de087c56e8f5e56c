// Settings that travel with the repository: a veltro.ini (the settings file's format) in a
// source's folder or above it, up to the repository's root, applies to that source, the
// nearest one winning. Outside a repository the search stops at the current folder, or at
// the source's own folder when that is not below it, so a stray file higher up never applies.
#ifndef VELTRO_CLI_PROJECT_SETTINGS_H
#define VELTRO_CLI_PROJECT_SETTINGS_H

#include "inputs.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class ProjectSettings {
public:
    // The veltro.ini for a source, or the empty text when none applies. *error names a
    // veltro.ini that applies but may not be read: a link out of the repository (or, outside
    // one, out of the searched tree), or no regular file.
    QString For(const QString& absoluteFile, QString* error);

private:
    QPair<QString, QString> Search(const QString& folder);  // the file and why it may not be read
    // Whether a veltro.ini or a .git may decide anything: the user's own or root's, and not
    // writable by others (what another user plants in a shared parent such as /tmp decides
    // nothing). Says why not on standard error, once per path.
    bool Trusted(const QString& path, const char* what);
    QHash<QString, QPair<QString, QString>> byFolder_;
    QSet<QString> said_;
};

struct SettingsGroup {
    QString settingsFile;  // empty: the run's default settings
    QList<int> files;      // indexes into the run's inputs, in order
};

// The inputs split by the settings file that applies, in order of first use. With
// `explicitSettings` (--settings) every file takes it. A file whose veltro.ini may not be read
// is left out and the reason added to *errors (once per veltro.ini).
QList<SettingsGroup> GroupBySettings(const QList<InputFile>& files, const QString& explicitSettings,
                                     QStringList* errors);

#endif
