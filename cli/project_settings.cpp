#include "project_settings.h"

#include <QDir>
#include <QFileInfo>

QString ProjectSettings::For(const QString& absoluteFile)
{
    const QString folder = QFileInfo(absoluteFile).absolutePath();
    auto found = byFolder_.constFind(folder);
    if (found != byFolder_.constEnd())
        return *found;
    QString settings = Search(folder);
    byFolder_.insert(folder, settings);
    return settings;
}

QString ProjectSettings::Search(const QString& start)
{
    const QString current = QDir::currentPath();
    QString nearest;
    QString nearestFolder;
    QDir dir(start);
    for (;;) {
        const QString candidate = dir.filePath(QStringLiteral("veltro.ini"));
        if (nearest.isEmpty() && QFileInfo(candidate).isFile()) {
            nearest = QFileInfo(candidate).absoluteFilePath();
            nearestFolder = dir.absolutePath();
        }
        if (QFileInfo::exists(dir.filePath(QStringLiteral(".git"))))
            return nearest;  // the repository's root ends the search
        if (!dir.cdUp())
            break;
    }
    // No repository: only what lies at or below the current folder, or beside the source.
    const bool underCurrent =
        nearestFolder == current ||
        nearestFolder.startsWith(current.endsWith(QLatin1Char('/')) ? current : current + QLatin1Char('/'));
    return nearest.isEmpty() || underCurrent || nearestFolder == QDir(start).absolutePath() ? nearest : QString();
}

QList<SettingsGroup> GroupBySettings(const QList<InputFile>& files, const QString& explicitSettings)
{
    QList<SettingsGroup> groups;
    ProjectSettings project;
    for (int i = 0; i < files.size(); ++i) {
        const QString settings = explicitSettings.isEmpty() ? project.For(files[i].absolute) : explicitSettings;
        qsizetype g = 0;
        while (g < groups.size() && groups[g].settingsFile != settings)
            ++g;
        if (g == groups.size())
            groups.append({settings, {}});
        groups[g].files.append(i);
    }
    return groups;
}
