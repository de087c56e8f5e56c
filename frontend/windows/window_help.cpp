#include "window_help.h"

#include "message.h"
#include "tables.h"
#include "window_modal.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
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

// The help page in a window of the program's own: a text browser renders it, and its links
// to the other pages of the help folder. A page that shows nothing (unreadable, empty) is
// named in a message instead, so that the user can open it some other way.
void ShowHelpWindow(const QString& page)
{
    QDialog window(QApplication::activeWindow());
    window.setObjectName(QStringLiteral("HelpWindow"));
    window.setWindowTitle(QStringLiteral("Veltro/ヘルプ"));
    auto* browser = new QTextBrowser(&window);
    browser->setObjectName(QStringLiteral("HelpBrowser"));
    browser->setOpenExternalLinks(true);
    browser->setSource(QUrl::fromLocalFile(page));
    if (browser->toPlainText().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("ヘルプを表示できません。次のファイルをブラウザーで開いてください。\n%1").arg(page),
                    QStringLiteral("Veltro"), MessageIcon::Information);
        return;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    window.resize(800, 640);
    RunModal(&window);
}

}  // namespace

void SetHelpOpener(std::function<bool(const QString& page)> opener)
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
    const QString page = HelpPagePath();
    if (page.isEmpty())
        return;
    const bool opened = Opener() ? Opener()(page) : OpenOnTheDesktop(page);
    if (!opened)
        ShowHelpWindow(page);
}
