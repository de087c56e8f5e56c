// The source viewer: the user's own file with one finding's line picked out, editable, and
// saved back over the file on request.
#ifndef VELTRO_F_SOURCE_H
#define VELTRO_F_SOURCE_H

#include "source_encoding.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QTextEdit;
class QPushButton;

class F_Source : public QDialog {
    Q_OBJECT
public:
    explicit F_Source(QWidget* parent = nullptr);

    // The opener's part of a jump: loads the file as plain text in the encoding the analysis
    // assumed (shown beside the buttons), remembers its line ends and gives the whole text ten tab stops
    // 360 twips apart; the caret is left at the start. False when the file cannot be read.
    bool LoadSourceFile(const QString& path);

    // Selects line n (from 1) without its line break and makes it blue and bold. Nothing
    // for 0, for a last line without a line break, or for a line beyond the end.
    void HighlightLine(int32_t n);

    // How the file is written back: as it was loaded.
    bool SavesAsUtf8() const { return encoding_ == SourceEncoding::Utf8; }
    SourceEncoding Encoding() const { return encoding_; }
    bool SavesWithCrLf() const { return crLf_; }

public slots:
    void Command1_Click();
    void Command2_Click();
    void HELPTOOL_Click();

private:
    // The save itself; the failure message's text, or the empty text on success.
    QString WriteBack(const QString& path);

    QLabel* label2_;
    QLabel* encodingLabel_;
    QTextEdit* richTextBox1_;
    SourceEncoding encoding_ = SourceEncoding::Cp932;
    QByteArray bom_;  // written back as the file had it
    bool crLf_ = true;
    bool loneCr_ = false;
};

#endif
