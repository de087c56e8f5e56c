// The item settings dialog: one tab page per item group, a check box per item, the three
// limits; "設定" validates, stores the tables and writes CONFIG and ANALYSISNO.
#ifndef VELTRO_F_ANALYSISCONFIG_H
#define VELTRO_F_ANALYSISCONFIG_H

#include "settings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

class F_AnalysisConfig : public QDialog {
    Q_OBJECT
public:
    // Shows the item tables of `settings`; "設定" stores into them and writes their file.
    explicit F_AnalysisConfig(Settings& settings, QWidget* parent = nullptr);

public slots:
    // Odd-numbered buttons tick, even-numbered clear every box of their page.
    void Command1_Click() { SetPage(0, true); }
    void Command2_Click() { SetPage(0, false); }
    void Command3_Click() { SetPage(1, true); }
    void Command4_Click() { SetPage(1, false); }
    void Command5_Click() { SetPage(2, true); }
    void Command6_Click() { SetPage(2, false); }
    void Command7_Click() { SetPage(3, true); }
    void Command8_Click() { SetPage(3, false); }
    void Command9_Click() { SetPage(4, true); }
    void Command10_Click() { SetPage(4, false); }
    void Command11_Click() { SetPage(5, true); }
    void Command12_Click() { SetPage(5, false); }
    void Command13_Click() { SetPage(6, true); }
    void Command14_Click() { SetPage(6, false); }
    void Command15_Click() { SetPage(7, true); }
    void Command16_Click() { SetPage(7, false); }
    void Command17_Click();
    void Command18_Click();
    void HELPTOOL_Click();

protected:
    // 閉じる, Escape and the frame: changes not stored are dropped only when the user says so.
    void reject() override;

private:
    void Form_Load();
    // The boxes and fields as they stand, to tell whether anything changed since the load.
    QString Shown() const;
    void SetPage(int page, bool ticked);

    Settings& settings_;
    QTabWidget* sstab1_;
    QCheckBox* check_[kItemCount];  // in ItemOrder
    QLineEdit* text1_;
    QComboBox* combo7_;
    QLineEdit* text99_;
    QString loaded_;       // Shown() after the load
    bool stored_ = false;  // "設定" stored what it could; closing drops nothing
};

#endif
