#include "window_main.h"

#include "F_AnalysisMenu.h"
#include "F_Source.h"
#include "advice.h"
#include "file_names.h"
#include "layout.h"
#include "message.h"
#include "settings.h"
#include "tables.h"
#include "window_instance.h"
#include "workfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QSessionManager>
#include <QTimer>
#include <QTranslator>

bool UseJapaneseLook()
{
    QFont font = QGuiApplication::font();
    // The usual Japanese desktop fonts first, then what Debian installs.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("MS UI Gothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      font.family()});
    QGuiApplication::setFont(font);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

F_AnalysisMenu* Main(const QString& file)
{
    return Main(QFile::encodeName(file));
}

F_AnalysisMenu* Main(const QByteArray& file)
{
    // Relative to the folder the program was started in, which changes below.
    const QByteArray path = file.isEmpty() ? QByteArray() : AbsolutePath(file);
    if (!AcquireSingleInstanceLock()) {
        // The running program takes the file, or comes forward when there is none.
        const HandOffAnswer answer = HandOffFile(path);
        if (answer == HandOffAnswer::Taken)
            return nullptr;
        if (answer == HandOffAnswer::NotCFile) {
            ShowMessage(QStringLiteral("解析できるのは .c ファイルです。\n%1").arg(DisplayName(path)),
                        QStringLiteral("メッセージ"), MessageIcon::Information);
            return nullptr;
        }
        ShowMessage(QStringLiteral("Veltroは既に起動されています。"), QStringLiteral("Veltro"),
                    MessageIcon::Information);
        return nullptr;
    }
    PrepareUserFolders();  // installed: the user's settings and run folder
    // The library writes its result file into the current folder; the windows read it here.
    if (QFileInfo(QDir::currentPath()).canonicalFilePath() != QFileInfo(RunFolder()).canonicalFilePath())
        QDir::setCurrent(RunFolder());
    PrepareWorkFolder();
    LoadSettings();
    InitAdviceTexts();
    auto* window = new F_AnalysisMenu(ProgramSettings);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ListenForFiles(window);
    if (!path.isEmpty())
        QTimer::singleShot(0, window, [window, path] { window->AnalyseFile(path); });
    // The session's end asks about unsaved edits as the window's close does.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, window, [](QSessionManager& manager) {
        if (!F_Source::AllMayClose())
            manager.cancel();
    });
    return window;
}
