// Run by the package test as an unprivileged user against an installed copy: the program's
// own start-up in the installed layout of the folder given (e.g. /usr/bin), then one setting
// saved through the item settings dialog, read back from the file the layout names. Prints the
// file and the value; exit 0 only when the saved value is there.
#include "F_AnalysisConfig.h"
#include "F_AnalysisMenu.h"
#include "inifile.h"
#include "layout.h"
#include "tables.h"
#include "window_main.h"
#include "window_modal.h"
#include "workfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: install_probe INSTALLED-BIN-FOLDER\n", stderr);
        return 2;
    }
    ProgramFolder = QFile::decodeName(argv[1]);
    UseLayout(ResolveLayout(ProgramFolder, SessionUserFolders(), QCoreApplication::applicationPid()));
    if (!ActiveLayout().perUser) {
        std::fputs("install_probe: not an installed layout\n", stderr);
        return 1;
    }
    int boxes = 0;
    SetMessageBoxFunction([&boxes](const QString& text, const QString&, MessageIcon, MessageButtons) {
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
        ++boxes;
        return MessageAnswer::Ok;
    });
    SetModalRunner([](QDialog*) {});  // nothing may wait for a user here

    QPointer<F_AnalysisMenu> window = Main();
    if (!window)
        return 1;
    const QString before = GetIniString(QStringLiteral("CONFIG"), QStringLiteral("C00062"));
    const QString wanted = before == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    {
        F_AnalysisConfig dialog(ProgramSettings);
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("Check_62"));
        auto* save = dialog.findChild<QPushButton*>(QStringLiteral("Command17"));
        if (!box || !save)
            return 1;
        box->setChecked(wanted == QLatin1String("1"));
        save->click();
    }
    QByteArray saved;
    ReadProfileString(SettingsFilePath(), "CONFIG", "C00062", &saved);
    std::printf("%s C00062=%s\n", QFile::encodeName(SettingsFilePath()).constData(), saved.constData());
    window->close();
    QCoreApplication::processEvents();
    return saved == wanted.toLatin1() && boxes == 0 ? 0 : 1;
}
