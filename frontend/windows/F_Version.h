// The version box: the product title and version, and a button that starts the system's
// information viewer.
#ifndef VELTRO_F_VERSION_H
#define VELTRO_F_VERSION_H

#include <QDialog>
#include <QStringList>
#include <functional>

class F_Version : public QDialog {
    Q_OBJECT
public:
    explicit F_Version(QWidget* parent = nullptr);

    // Starts the first installed viewer of SysInfoPrograms() in its own process, or shows
    // "現時点ではｼｽﾃﾑ情報を使用できません".
    void StartSysInfo();

    // The viewers looked for on PATH, in order (names or absolute paths).
    static QStringList SysInfoPrograms();
    // Tests replace the list and the starter; empty arguments restore the defaults.
    static void SetSysInfoPrograms(const QStringList& programs);
    static void SetProgramStarter(std::function<bool(const QString& program)> starter);

public slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();
};

#endif
