// The detail window: the result file whole, or the block of one item (DetailItemNo), or their
// findings by line; and the jump from a finding to its line in the source viewer.
#ifndef VELTRO_F_ANALYSISRESULT_H
#define VELTRO_F_ANALYSISRESULT_H

#include <QDialog>
#include <QList>
#include <cstdint>

class QCheckBox;
class QLabel;
class QListWidget;
class Settings;

class F_AnalysisResult : public QDialog {
    Q_OBJECT
public:
    // The result file of the last run of `settings`, all of it for item 0.
    F_AnalysisResult(Settings& settings, int16_t itemNo, QWidget* parent = nullptr);

public slots:
    void Command1_Click();
    void Command2_Click();
    void List1_DblClick();
    void HELPTOOL_Click();

private:
    void Form_Load();
    // The list from the result file: by item (only the NG items' blocks while that box is
    // ticked), or the findings alone by line.
    void FillList();
    // False with the reason shown when `explain` and the entry names no line.
    void JumpToSource(bool explain);

    Settings& settings_;
    const int16_t itemNo_;
    QLabel* label2_;
    QListWidget* list1_;
    QCheckBox* ngOnly_;
    QCheckBox* lineOrder_;
    QList<int> lineNumbers_;  // per entry of List1: the source line of its finding, 0 for none
    QList<bool> wholeFile_;   // per entry of List1: a finding on the whole file
};

#endif
