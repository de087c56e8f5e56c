// The source viewer: the user's own file with one finding's line picked out, editable, and
// saved back over the file on request.
#ifndef VELTRO_F_SOURCE_H
#define VELTRO_F_SOURCE_H

#include "source_encoding.h"
#include "source_saving.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class Settings;
class SourceEdit;

class F_Source : public QDialog {
    Q_OBJECT
public:
    // The findings it marks are those of the last run of `settings`, which a save may repeat.
    // `shown` is the user's file as the window names it, `path` the same as the file system's
    // bytes, which a save writes back to.
    F_Source(Settings& settings, const QString& shown, const QByteArray& path, QWidget* parent = nullptr);

    // The opener's part of a jump: loads the file as plain text in the encoding the analysis
    // assumed (shown beside the buttons), remembers its line ends and gives the whole text ten tab stops
    // 360 twips apart; the caret is left at the start. False when the file cannot be read.
    bool LoadSourceFile(const QString& path);
    bool LoadSourceFile(const QByteArray& path);

    // Selects line n (from 1) without its line break and gives it a line background drawn
    // over the text (text typed there stays plain). Nothing for 0, for a last line without a
    // line break, or for a line beyond the end.
    void HighlightLine(int32_t n);

    // Marks the lines that have a finding in the result file, with their messages.
    void ShowFindings();
    // The messages of the caret's line in the status line (StatusBar1), or nothing.
    void ShowLineMessage();
    // F8 / Shift+F8: the caret and the line background to the next / previous marked line.
    void GoToFinding(bool forward);
    // Ctrl+F's field: finds its text after (or before) the caret, wrapping round; false when absent.
    bool FindText(bool forward);

    // Closing with unsaved edits asks 保存 / 保存しない / キャンセル first; true when the
    // window may go (saved, discarded, or nothing to lose).
    bool MayClose(bool exiting = false);
    // Every source viewer open in the program agrees to close (the program's exit).
    static bool AllMayClose();

    // How the file is written back: as it was loaded.
    bool SavesAsUtf8() const { return encoding_ == SourceEncoding::Utf8; }
    SourceEncoding Encoding() const { return encoding_; }
    bool SavesWithCrLf() const { return source_.NewLineEnd() == QLatin1String("\r\n"); }

public slots:
    void reject() override;
    void Command1_Click();
    void Command2_Click();
    void HELPTOOL_Click();

private:
    // The caption with the file's name; `modified` marks unsaved edits.
    QString Title(bool modified) const;
    // The save itself; the failure message's text, or the empty text on success.
    QString WriteBack(const QByteArray& path);
    // The save after the question: writes, reports a failure; true when written.
    bool SaveNow();

    Settings& settings_;
    QString shown_;
    QByteArray path_;
    QLabel* label2_;
    QLabel* encodingLabel_;
    SourceEdit* richTextBox1_;
    QLineEdit* find_;
    QLabel* findNote_;
    QStatusBar* statusBar1_;
    SourceEncoding encoding_ = SourceEncoding::Cp932;
    EditableSource source_;  // the file as loaded, whose unedited lines a save keeps byte for byte
};

#endif
