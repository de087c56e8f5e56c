#include "F_Version.h"

#include "message.h"
#include "window_twips.h"

#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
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

QFrame* Rule(QWidget* parent, int top, QFrame::Shadow shadow)
{
    auto* rule = new QFrame(parent);
    rule->setObjectName(QStringLiteral("Line1"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(shadow);
    rule->setGeometry(TwipRect(240, top, 5280, 30));
    return rule;
}

} // namespace

F_Version::F_Version(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Version"));
    setWindowTitle(QStringLiteral("Veltro/バージョン"));
    setFixedSize(TwipsToPixels(5760), TwipsToPixels(3000));

    auto* picture1 = new QLabel(this);
    picture1->setObjectName(QStringLiteral("Picture1"));
    picture1->setGeometry(TwipRect(240, 240, 540, 540));
    picture1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(TwipsToPixels(480), TwipsToPixels(480)));

    auto* label1 = new QLabel(QStringLiteral("Veltro　V1.0.3"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(TwipRect(1050, 240, 4470, 480));
    QFont titleFont = label1->font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    label1->setFont(titleFont);

    auto* label2 = new QLabel(this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(TwipRect(1050, 840, 4470, 480));

    Rule(this, 1560, QFrame::Sunken);
    Rule(this, 1590, QFrame::Plain);

    auto* cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(TwipRect(4020, 1800, 1500, 375));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &F_Version::cmdOK_Click);

    auto* cmdSysInfo = new QPushButton(QStringLiteral("ｼｽﾃﾑ情報(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(TwipRect(4020, 2280, 1500, 375));
    connect(cmdSysInfo, &QPushButton::clicked, this, &F_Version::cmdSysInfo_Click);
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
