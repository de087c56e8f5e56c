#include "F_Source.h"
#include "analysis_run.h"
#include "file_names.h"
#include "file_policy.h"

#include "message.h"
#include "settings.h"
#include "window_findings.h"
#include "window_help.h"
#include "window_layout.h"
#include "window_rerun.h"
#include "window_sourceedit.h"
#include "window_twips.h"
#include "window_widgets.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {

const int kTabStopCount = 10;
const int kTabStopTwips = 360;

const char kSaveFailed[] = "ファイルの保存に失敗しました";

// The viewer's font, with fixed-width Japanese stand-ins where the first is not installed.
QFont SourceFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("VL Gothic"),
                      QStringLiteral("TakaoGothic"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(9);
    return font;
}

}  // namespace

F_Source::F_Source(Settings& settings, const QString& shown, const QByteArray& path, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      shown_(shown),
      path_(path)
{
    setObjectName(QStringLiteral("F_Source"));
    setWindowTitle(QStringLiteral("Veltro/ソースファイル"));

    auto* menuBar = new QMenuBar(this);
    AddHelpMenu(menuBar, this, &F_Source::HELPTOOL_Click);

    QWidget* client = AddClientArea(this, 10200, 7320);
    label2_ = AddFileNameStrip(client);
    // The encoding the file was read in shares the name's strip; the bottom row holds the find field.
    label2_->resize(TwipsToPixels(5160), label2_->height());
    encodingLabel_ = AddLabel(label2_->parentWidget(), "EncodingLabel", QString(), TwipRect(6960, 120, 2880, 255));

    QFrame* picture2 = AddFrame(client, "Picture2", TwipRect(120, 720, 9960, 5880));
    richTextBox1_ = Place(new SourceEdit(picture2), "RichTextBox1", TwipRect(60, 60, 9840, 5760));
    richTextBox1_->setAcceptRichText(false);
    richTextBox1_->setLineWrapMode(QTextEdit::NoWrap);
    richTextBox1_->setFont(SourceFont());

    QFrame* picture3 = AddFrame(client, "Picture3", TwipRect(120, 6720, 9960, 540));
    AddButton(picture3, "Command2", QStringLiteral("保存"), TwipRect(6960, 60, 1380, 420), this,
              &F_Source::Command2_Click);
    AddButton(picture3, "Command1", QStringLiteral("閉じる"), TwipRect(8460, 60, 1380, 420), this,
              &F_Source::Command1_Click);
    // Ctrl+F's field: Return finds the next, Shift+Return the previous occurrence.
    AddLabel(picture3, "FindLabel", QStringLiteral("検索(Ctrl+F)"), TwipRect(120, 105, 1320, 330));
    find_ = Place(new QLineEdit(picture3), "FindText", TwipRect(1440, 75, 2880, 390));
    findNote_ = AddLabel(picture3, "FindNote", QString(), TwipRect(4440, 105, 2400, 330));
    connect(find_, &QLineEdit::returnPressed, this,
            [this] { FindText(!(QApplication::keyboardModifiers() & Qt::ShiftModifier)); });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        find_->setFocus();
        find_->selectAll();
    });
    connect(new QShortcut(QKeySequence(Qt::Key_F8), this), &QShortcut::activated, this, [this] { GoToFinding(true); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8), this), &QShortcut::activated, this,
            [this] { GoToFinding(false); });
    // Ctrl+S is the button: the same overwrite question first.
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, &F_Source::Command2_Click);
    connect(ResultNotifier::Instance(), &ResultNotifier::ResultChanged, this, &F_Source::ShowFindings);
    // Return in the find field must not press 保存.
    DisableAutoDefault(this);

    // The status line says what is wrong with the caret's line; the title whether edits are unsaved.
    statusBar1_ = AddDialogStatusBar(this);
    connect(richTextBox1_, &QTextEdit::cursorPositionChanged, this, &F_Source::ShowLineMessage);
    connect(richTextBox1_->document(), &QTextDocument::modificationChanged, this,
            [this](bool modified) { setWindowTitle(Title(modified)); });

    StackDialog(this, menuBar, client, statusBar1_);
    FollowFileNameStrip(label2_);
    Follow(encodingLabel_, 1, 0, 0, 0);
    FillRoom(picture2);
    FillRoom(richTextBox1_);
    Follow(picture3, 0, 1, 1, 0);
    for (QPushButton* button : picture3->findChildren<QPushButton*>())
        Follow(button, 1, 0, 0, 0);
    MakeResizable(this, "F_Source");

    // Form_Load
    label2_->setText(shown_);
    setWindowTitle(Title(false));
}

bool F_Source::LoadSourceFile(const QString& path)
{
    return LoadSourceFile(QFile::encodeName(path));
}

bool F_Source::LoadSourceFile(const QByteArray& path)
{
    QByteArray bytes;
    if (ReadSourceFile(path, &bytes) != 0)
        return false;

    encoding_ = DetectSourceEncoding(bytes);
    encodingLabel_->setText(QStringLiteral("文字コード: ") + EncodingLabel(encoding_));
    // LF, CR LF and a lone CR each end a line, as for the analysis: the lines shown are the lines
    // its findings name.
    source_ = EditableSource(bytes, encoding_);
    const QString text = source_.Text();
    richTextBox1_->setPlainText(text);

    QTextCursor all(richTextBox1_->document());
    all.select(QTextCursor::Document);
    QList<QTextOption::Tab> tabs;
    for (int i = 1; i <= kTabStopCount; ++i)
        tabs.append(QTextOption::Tab(TwipsToPixels(kTabStopTwips * i), QTextOption::LeftTab));
    QTextBlockFormat format;
    format.setTabPositions(tabs);
    all.mergeBlockFormat(format);
    // The whole-text selection only carries the tab stops: left selected, one keystroke
    // would replace the file's text where no line gets highlighted.
    richTextBox1_->setTextCursor(QTextCursor(richTextBox1_->document()));
    // The user's first undo is his own edit, not the setup.
    richTextBox1_->document()->clearUndoRedoStacks();
    richTextBox1_->document()->setModified(false);
    return true;
}

void F_Source::HighlightLine(int32_t n)
{
    if (n <= 0)
        return;
    // Positions count one character per line break inside the box.
    const QString text = richTextBox1_->toPlainText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (n - 1 >= lines.size())
        return;  // beyond the last line: nothing is picked out
    int start = 0;
    for (int i = 0; i < n - 1; ++i)
        start += lines[i].size() + 1;
    const int end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        return;

    QTextCursor cursor(richTextBox1_->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    richTextBox1_->SetLineBackground(n);
    richTextBox1_->setTextCursor(cursor);
    richTextBox1_->CentreCursor();
}

QString F_Source::Title(bool modified) const
{
    // The described caption first, then the file, so that two viewers (or a taskbar) tell apart.
    const QString name = QFileInfo(shown_).fileName();
    const QString title = name.isEmpty() ? QStringLiteral("Veltro/ソースファイル")
                                         : QStringLiteral("Veltro/ソースファイル - %1").arg(name);
    return modified ? QLatin1Char('*') + title : title;
}

void F_Source::Command1_Click()
{
    close();
}

void F_Source::reject()
{
    // The button, Esc and the close box all end here.
    if (MayClose())
        QDialog::reject();
}

bool F_Source::MayClose(bool exiting)
{
    if (!richTextBox1_->document()->isModified())
        return true;
    switch (ShowMessage(QStringLiteral("ファイルは変更されています。保存しますか？\n%1").arg(shown_),
                        QStringLiteral("確認メッセージ"), MessageIcon::Question, MessageButtons::SaveDiscardCancel)) {
    case MessageAnswer::Save:
        if (!SaveNow())
            return false;  // the edits stay in the window
        if (!exiting)
            OfferReanalysis(settings_);
        return true;
    case MessageAnswer::Discard: richTextBox1_->document()->setModified(false); return true;
    default: return false;
    }
}

bool F_Source::AllMayClose()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* viewer = qobject_cast<F_Source*>(widget);
        if (viewer && viewer->isVisible() && !viewer->MayClose(true))
            return false;
    }
    return true;
}

void F_Source::Command2_Click()
{
    BusyPointer busy;
    if (ShowMessage(QStringLiteral("ファイルを上書きしてよろしいですか？\n%1").arg(shown_),
                    QStringLiteral("確認メッセージ"), MessageIcon::Question,
                    MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    busy.Restore();
    if (SaveNow())
        OfferReanalysis(settings_);
}

bool F_Source::SaveNow()
{
    BusyPointer busy;
    const QString failure = WriteBack(path_);
    busy.Restore();
    if (!failure.isEmpty()) {
        ShowMessage(failure, QStringLiteral("エラーメッセージ"), MessageIcon::Critical);
        return false;
    }
    richTextBox1_->document()->setModified(false);
    return true;
}

void F_Source::ShowFindings()
{
    QMap<int, QStringList> marks;
    for (const SourceFinding& finding : ResultFindings(settings_.Request))
        marks[finding.line].append(QStringLiteral("[%1] %2").arg(finding.item).arg(finding.text));
    richTextBox1_->SetMarks(marks);
    ShowLineMessage();
}

void F_Source::ShowLineMessage()
{
    const QString message = richTextBox1_->MarkTip(richTextBox1_->CurrentLine());
    if (message.isEmpty())
        statusBar1_->clearMessage();
    else
        statusBar1_->showMessage(QString(message).replace(QLatin1Char('\n'), QLatin1String("　／　")));
}

void F_Source::GoToFinding(bool forward)
{
    const int line = richTextBox1_->NextMark(forward);
    if (line == 0)
        return;
    richTextBox1_->GoToLine(line);
    richTextBox1_->SetLineBackground(line);
}

bool F_Source::FindText(bool forward)
{
    const QString text = find_->text();
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = forward ? QTextDocument::FindFlags() : QTextDocument::FindBackward;
    bool found = richTextBox1_->find(text, flags);
    if (!found) {  // round the end
        const QTextCursor keep = richTextBox1_->textCursor();
        richTextBox1_->moveCursor(forward ? QTextCursor::Start : QTextCursor::End);
        found = richTextBox1_->find(text, flags);
        if (!found)
            richTextBox1_->setTextCursor(keep);
    }
    findNote_->setText(found ? QString() : QStringLiteral("見つかりません"));
    return found;
}

QString F_Source::WriteBack(const QByteArray& path)
{
    QString saveFailed = QString::fromUtf8(kSaveFailed);
    // toPlainText() would turn no-break spaces into blanks.
    QString text = richTextBox1_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QByteArray bytes;
    int badLine = 0;
    QString badCharacter;
    if (!source_.Save(text, &bytes, &badLine, &badCharacter)) {
        const bool sjis = encoding_ == SourceEncoding::Cp932 || encoding_ == SourceEncoding::Ascii;
        return saveFailed + QStringLiteral("\n%1は %2 で保存できない文字です。")
                                .arg(QStringLiteral("%1行目の「%2」").arg(badLine).arg(badCharacter),
                                     sjis ? QStringLiteral("Shift_JIS") : EncodingLabel(encoding_));
    }
    // Nothing edited (or every edit undone): the file is not written at all.
    if (bytes == source_.Original())
        return QString();

    // A file nobody may write stays untouched, even for a user the system would let through.
    // The new text goes to a file beside the old one and replaces it only when complete, so a
    // failure at any point leaves the user's file as it was. Permissions carry over.
    QString reason;
    if (!ReplaceFile(path, bytes, &reason))
        return reason.isEmpty() ? saveFailed : saveFailed + QLatin1Char('\n') + reason;
    return QString();
}

void F_Source::HELPTOOL_Click()
{
    ShowHelp();
}
