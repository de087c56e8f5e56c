#include "window_main.h"

#include "F_AnalysisMenu.h"
#include "advice.h"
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
    // The library writes its result file into the current folder; the windows read it here.
    if (QFileInfo(QDir::currentPath()).canonicalFilePath() != QFileInfo(ProgramFolder).canonicalFilePath())
        QDir::setCurrent(ProgramFolder);
    PrepareWorkFolder();
    LoadSettings();
    InitAdviceTexts();
    auto* window = new F_AnalysisMenu;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}
