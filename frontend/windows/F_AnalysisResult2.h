// The result summary: one grid row per requested item (sorted by any column, the OK rows
// hidden on request), the score, and the way on to the chart and the detail window.
#ifndef VELTRO_F_ANALYSISRESULT2_H
#define VELTRO_F_ANALYSISRESULT2_H

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;
class Settings;

class F_AnalysisResult2 : public QDialog {
    Q_OBJECT
public:
    // The request of `settings` as the last run left it; `fileName`: the name selected in the
    // main window's file list. The scores go to AxisScore, the item double-clicked to
    // DetailItemNo, and on to the chart and the detail window from there.
    F_AnalysisResult2(Settings& settings, const QString& fileName, QWidget* parent = nullptr);

    // Grid colours of the verdict and count cells.
    static QColor NgColor();
    static QColor OkColor();

public slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void CLOSE_Click();
    void CHART_Click();
    void DETAIL_Click();
    void HELPTOOL_Click();
    void MSHFlexGrid1_DblClick();

private:
    void Form_Load(const QString& fileName);
    // Grid and score from the request as the last run left it (again after a re-analysis).
    void FillGridAndScore();
    // Hides the OK rows while "NGの項目だけ表示" is ticked.
    void ApplyNgFilter();
    void OpenChart();
    void OpenDetail();

    Settings& settings_;
    QLabel* Label1;
    QLabel* Label2;
    QTableWidget* MSHFlexGrid1;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QStatusBar* StatusBar1;
    QFrame* Picture1;
    QFrame* Picture2;
    QFrame* Picture3;
    QCheckBox* CheckNgOnly = nullptr;
};

#endif
