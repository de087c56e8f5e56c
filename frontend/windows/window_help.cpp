#include "window_help.h"

#include "tables.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

std::function<void(const QString&)>& Opener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

} // namespace

void SetHelpOpener(std::function<void(const QString& page)> opener)
{
    Opener() = std::move(opener);
}

QString HelpPagePath()
{
    QString page = QDir(HelpFolder()).filePath(QStringLiteral("index.html"));
    return QFileInfo(page).isFile() ? QFileInfo(page).absoluteFilePath() : QString();
}

void ShowHelp()
{
    QString page = HelpPagePath();
    if (page.isEmpty())
        return;
    if (Opener())
        Opener()(page);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(page));  // outcome ignored
}
