#include "window_main.h"

#include "F_AnalysisMenu.h"
#include "advice.h"
#include "layout.h"
#include "message.h"
#include "settings.h"
#include "tables.h"
#include "workfolder.h"

#include <QDir>
#include <QFileInfo>

F_AnalysisMenu* Main()
{
    if (!AcquireSingleInstanceLock()) {
        ShowMessage(QStringLiteral("Veltroは既に起動されています。"), QStringLiteral("Veltro"), MessageIcon::Information);
        return nullptr;
    }
    PrepareUserFolders();  // installed: the user's settings and run folder
    // The library writes its result file into the current folder; the windows read it here.
    if (QFileInfo(QDir::currentPath()).canonicalFilePath() != QFileInfo(RunFolder()).canonicalFilePath())
        QDir::setCurrent(RunFolder());
    PrepareWorkFolder();
    LoadSettings();
    InitAdviceTexts();
    auto* window = new F_AnalysisMenu;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}
