#include "F_AnalysisMenu.h"
#include "layout.h"
#include "message.h"
#include "tables.h"
#include "window_main.h"
#include "window_modal.h"

#include <QApplication>
#include <QByteArray>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltro"));
    ProgramFolder = QCoreApplication::applicationDirPath();
    UseLayout(ResolveLayout(ProgramFolder, SessionUserFolders(), QCoreApplication::applicationPid()));
    UseJapaneseLook();
    SetMessageBoxFunction(ShowMessageBox);
    // `veltro FILE.c`: the one argument Qt leaves is the file to analyse, taken as its bytes
    // (arguments() would lose a name that is not UTF-8).
    if (!Main(argc > 1 ? QByteArray(argv[1]) : QByteArray()))
        return 0;
    return application.exec();
}
