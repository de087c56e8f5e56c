#include "window_help.h"

#include "tables.h"
#include "window_hooks.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <unistd.h>

namespace {

std::function<bool(const QString&)>& Opener()
{
    static std::function<bool(const QString&)> opener;
    return opener;
}

// The desktop's "open". Browsers refuse to run as root and say so only on their own
// terminal, so a program run as root shows the page itself.
bool OpenOnTheDesktop(const QString& page)
{
    if (geteuid() == 0)
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

}  // namespace

void SetHelpOpener(std::function<bool(const QString& page)> opener)
{
    Opener() = std::move(opener);
}

bool OpenPageOnTheDesktop(const QString& page)
{
    return Opener() ? Opener()(page) : OpenOnTheDesktop(page);
}

QString HelpPagePath()
{
    QString page = QDir(HelpFolder()).filePath(QStringLiteral("index.html"));
    return QFileInfo(page).isFile() ? QFileInfo(page).absoluteFilePath() : QString();
}

void ShowHelp()
{
    const QString page = HelpPagePath();
    if (page.isEmpty())
        return;
    const bool opened = Opener() ? Opener()(page) : OpenOnTheDesktop(page);
    if (!opened)
        Hooks().help(page);
}
