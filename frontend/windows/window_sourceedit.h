// The source viewer's text box: a QTextEdit with a margin of line numbers in which the lines
// that have a finding are marked (their messages as the tooltip), a wavy underline in the
// mark's colour under those lines, and a line background for the line jumped to; both are
// drawn over the text rather than stored in it.
#ifndef VELTRO_WINDOW_SOURCEEDIT_H
#define VELTRO_WINDOW_SOURCEEDIT_H

#include <QMap>
#include <QStringList>
#include <QTextEdit>

class SourceEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit SourceEdit(QWidget* parent = nullptr);

    // Marks: line (from 1) → the messages of its findings.
    void SetMarks(const QMap<int, QStringList>& marks);
    const QMap<int, QStringList>& Marks() const { return marks_; }
    // The tooltip of the margin at line n: its messages, one a line; empty when unmarked.
    QString MarkTip(int line) const { return marks_.value(line).join(QLatin1Char('\n')); }

    // The colour of the margin marks and of the underlines.
    static QColor MarkColor();

    // The line background on line n (0: none).
    void SetLineBackground(int line);
    int LineWithBackground() const { return backgroundLine_; }

    // The next marked line after (or the previous before) the caret's, wrapping round; 0 when there are none.
    int NextMark(bool forward) const;
    // Puts the caret at the start of line n and shows it in the middle of the view.
    void GoToLine(int line);
    // Scrolls the caret's line to the middle of the view, once the view is shown.
    void CentreCursor();
    int CurrentLine() const { return textCursor().blockNumber() + 1; }

    QWidget* Margin() const { return margin_; }
    int MarginWidth() const;
    // The line shown at the margin's y, 0 below the text.
    int LineAt(int y) const;
    void PaintMargin(QPaintEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateMargin();
    // The underlines of the marked lines and the line background, as extra selections.
    void UpdateExtraSelections();

    QWidget* margin_;
    QMap<int, QStringList> marks_;
    int backgroundLine_ = 0;
    bool centreOnShow_ = false;
};

#endif
