#include "F_AnalysisMenu.h"
#include "layout.h"
#include "message.h"
#include "tables.h"
#include "window_main.h"
#include "window_modal.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltro"));
    ProgramFolder = QCoreApplication::applicationDirPath();
    UseLayout(ResolveLayout(ProgramFolder, SessionUserFolders(), QCoreApplication::applicationPid()));
    UseJapaneseLook();
    SetMessageBoxFunction(ShowMessageBox);
    // `veltro FILE.c`: the one argument Qt leaves is the file to analyse.
    if (!Main(application.arguments().value(1)))
        return 0;
    return application.exec();
}
