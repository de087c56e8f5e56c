#include "F_Version.h"

#include "message.h"
#include "window_layout.h"
#include "window_twips.h"
#include "window_widgets.h"

#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>

namespace {

// Linux has no single system information viewer: these show the machine's hardware and
// system summary, the desktop-neutral ones first.
QStringList DefaultSysInfoPrograms()
{
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("lshw-gtk")};
}

QStringList& Programs()
{
    static QStringList programs = DefaultSysInfoPrograms();
    return programs;
}

std::function<bool(const QString&)>& Starter()
{
    static std::function<bool(const QString&)> starter;
    return starter;
}

}  // namespace

F_Version::F_Version(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Version"));
    setWindowTitle(QStringLiteral("Veltro/バージョン"));
    setMinimumSize(TwipsToPixels(5760), TwipsToPixels(3000));
    resize(minimumSize());

    QLabel* picture1 = AddLabel(this, "Picture1", QString(), TwipRect(240, 240, 540, 540));
    picture1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(TwipsToPixels(480), TwipsToPixels(480)));

    QLabel* label1 =
        AddLabel(this, "Label1", QStringLiteral("Veltro　V" VELTRO_VERSION), TwipRect(1050, 240, 4470, 480));
    QFont titleFont = label1->font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    label1->setFont(titleFont);

    AddLabel(this, "Label2", QString(), TwipRect(1050, 840, 4470, 480));

    AddFrame(this, "Line1", TwipRect(240, 1560, 5280, 30), QFrame::HLine, QFrame::Sunken);
    AddFrame(this, "Line1", TwipRect(240, 1590, 5280, 30), QFrame::HLine, QFrame::Plain);

    QPushButton* cmdOK =
        AddButton(this, "cmdOK", QStringLiteral("OK"), TwipRect(4020, 1800, 1500, 375), this, &F_Version::cmdOK_Click);
    cmdOK->setDefault(true);
    AddButton(this, "cmdSysInfo", QStringLiteral("ｼｽﾃﾑ情報(&S)..."), TwipRect(4020, 2280, 1500, 375), this,
              &F_Version::cmdSysInfo_Click);

    for (QWidget* title : {static_cast<QWidget*>(label1), findChild<QWidget*>(QStringLiteral("Label2"))})
        Follow(title, 0, 1, 0, 0);
    for (QFrame* line : findChildren<QFrame*>(QStringLiteral("Line1")))
        Follow(line, 0, 1, 0, 0);
    for (QPushButton* button : findChildren<QPushButton*>())
        Follow(button, 1, 0, 1, 0);
    MakeResizable(this, "F_Version");
}

QStringList F_Version::SysInfoPrograms()
{
    return Programs();
}

void F_Version::SetSysInfoPrograms(const QStringList& programs)
{
    Programs() = programs.isEmpty() ? DefaultSysInfoPrograms() : programs;
}

void F_Version::SetProgramStarter(std::function<bool(const QString& program)> starter)
{
    Starter() = std::move(starter);
}

void F_Version::StartSysInfo()
{
    for (const QString& program : Programs()) {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            continue;
        const bool started = Starter() ? Starter()(path) : QProcess::startDetached(path, {});
        if (started)
            return;
        break;  // found but would not start: the same message as none at all
    }
    ShowMessage(QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません"), QStringLiteral("Veltro"), MessageIcon::None);
}

void F_Version::cmdOK_Click()
{
    close();
}

void F_Version::cmdSysInfo_Click()
{
    StartSysInfo();
}
