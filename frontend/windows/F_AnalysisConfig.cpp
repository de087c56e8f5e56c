#include "F_AnalysisConfig.h"

#include "message.h"
#include "window_help.h"
#include "window_layout.h"
#include "window_twips.h"
#include "window_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <algorithm>
#include <iterator>

namespace {

// Page rows: one box per 390 twips from the top of the page.
QRect BoxRect(int row, int width)
{
    return TwipRect(240, 180 + row * 390, width, 330);
}

QLineEdit* LimitField(QWidget* page, const char* name, int row)
{
    return Place(new QLineEdit(QStringLiteral("100"), page), QLatin1String(name),
                 TwipRect(5040, 180 + row * 390, 840, 330));
}

QLabel* HintLabel(QWidget* page, const char* name, const QString& text, int row)
{
    return AddLabel(page, QLatin1String(name), text, TwipRect(6000, 180 + row * 390, 2160, 330));
}

}  // namespace

F_AnalysisConfig::F_AnalysisConfig(Settings& settings, QWidget* parent) : QDialog(parent), settings_(settings)
{
    setObjectName(QStringLiteral("F_AnalysisConfig"));
    setWindowTitle(QStringLiteral("Veltro/解析項目設定"));

    auto* menuBar = new QMenuBar(this);
    AddHelpMenu(menuBar, this, &F_AnalysisConfig::HELPTOOL_Click);

    QWidget* client = AddClientArea(this, 9000, 7440);

    sstab1_ = Place(new QTabWidget(client), "SSTab1", TwipRect(120, 120, 8760, 6600));

    using Slot = void (F_AnalysisConfig::*)();
    static const Slot pageSlots[kItemPageCount * 2] = {
        &F_AnalysisConfig::Command1_Click,  &F_AnalysisConfig::Command2_Click,  &F_AnalysisConfig::Command3_Click,
        &F_AnalysisConfig::Command4_Click,  &F_AnalysisConfig::Command5_Click,  &F_AnalysisConfig::Command6_Click,
        &F_AnalysisConfig::Command7_Click,  &F_AnalysisConfig::Command8_Click,  &F_AnalysisConfig::Command9_Click,
        &F_AnalysisConfig::Command10_Click, &F_AnalysisConfig::Command11_Click, &F_AnalysisConfig::Command12_Click,
        &F_AnalysisConfig::Command13_Click, &F_AnalysisConfig::Command14_Click, &F_AnalysisConfig::Command15_Click,
        &F_AnalysisConfig::Command16_Click,
    };

    for (int group = 0; group < kItemPageCount; ++group) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("Page%1").arg(group + 1));
        // The room its panels are placed in; the tab control gives it a little more, and more as it
        // grows. On a screen too small for the dialog the page scrolls instead of cutting boxes.
        page->resize(TwipsToPixels(8640), TwipsToPixels(5940));
        page->setMinimumSize(page->size());
        auto* scroller = new QScrollArea;
        scroller->setObjectName(QStringLiteral("PageScroll%1").arg(group + 1));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setWidget(page);
        sstab1_->addTab(scroller, ItemGroupCaption(group));

        // Two decorative panels per page, Picture3 and Picture4 on the first.
        FillRoom(AddFrame(page, QStringLiteral("Picture%1").arg(3 + 2 * group), TwipRect(120, 120, 8400, 4920)));
        QFrame* buttonPanel =
            AddFrame(page, QStringLiteral("Picture%1").arg(4 + 2 * group), TwipRect(120, 5160, 8400, 660));
        Follow(buttonPanel, 0, 1, 1, 0);

        const int boxWidth = group == 0 ? 4680 : 8160;
        for (int i = ItemGroupStart[group]; i < ItemGroupStart[group + 1]; ++i) {
            check_[i] =
                Place(new QCheckBox(QString::fromUtf8(kItemCatalog[i].caption), page),
                      QStringLiteral("Check_%1").arg(ItemOrder[i]), BoxRect(i - ItemGroupStart[group], boxWidth));
            if (group != 0)  // page 1's limit fields stand beside its boxes
                Follow(check_[i], 0, 1, 0, 0);
        }

        for (int k = 0; k < 2; ++k) {
            const int number = 2 * group + 1 + k;
            const QString caption = k == 0 ? QStringLiteral("　全選択") : QStringLiteral("　全選択解除");
            AddButton(buttonPanel, QStringLiteral("Command%1").arg(number), caption,
                      TwipRect(120 + k * 1800, 120, 1680, 420), this, pageSlots[number - 1]);
        }

        if (group == 0) {
            // Beside the boxes of items 1, 7 and 99 (rows 0, 1 and 5 of the page).
            text1_ = LimitField(page, "Text_1", 0);
            HintLabel(page, "Label10", QStringLiteral("(30～300以下)"), 0);
            combo7_ = Place(new QComboBox(page), "Combo_7_Data", TwipRect(5040, 180 + 390, 840, 330));
            combo7_->setEditable(true);
            combo7_->setInsertPolicy(QComboBox::NoInsert);
            HintLabel(page, "Label_7", QStringLiteral("(%1～%2)").arg(kCommentRateMin).arg(kCommentRateMax), 1);
            text99_ = LimitField(page, "Text_99", 5);
            HintLabel(page, "Label_99", QStringLiteral("(1000 以下)"), 5);
        }
    }

    FillRoom(sstab1_);
    Follow(AddFrame(client, "Picture1", TwipRect(120, 6840, 5400, 540)), 0, 1, 1, 0);
    QFrame* picture2 = AddFrame(client, "Picture2", TwipRect(5640, 6840, 3240, 540));
    Follow(picture2, 1, 0, 1, 0);
    AddButton(picture2, "Command17", QStringLiteral("　設　定"), TwipRect(90, 60, 1440, 420), this,
              &F_AnalysisConfig::Command17_Click);
    AddButton(picture2, "Command18", QStringLiteral("閉じる"), TwipRect(1680, 60, 1440, 420), this,
              &F_AnalysisConfig::Command18_Click);

    StackDialog(this, menuBar, client, AddDialogStatusBar(this));
    // Return in a limit field would otherwise press the page's tick button (Qt's auto-default).
    DisableAutoDefault(this);
    MakeResizable(this, "F_AnalysisConfig");

    Form_Load();
}

void F_AnalysisConfig::Form_Load()
{
    for (int group = 0; group < kItemPageCount; ++group) {
        const int begin = ItemGroupStart[group];
        const int end = ItemGroupStart[group + 1];
        for (int i = begin; i < end; ++i)
            check_[i]->setText(settings_.GetString(kNamesSection, ItemKey('N', ItemOrder[i])));
        for (int i = begin; i < end; ++i)
            check_[i]->setChecked(settings_.ItemEnabled[ItemOrder[i]] == 1);
        if (group == 0) {
            text1_->setText(QString::number(settings_.FunctionLineLimit));
            for (int rate = 10; rate <= 70; rate += 10)
                combo7_->addItem(QString::number(rate));
            combo7_->setEditText(QString::number(settings_.CommentRateLimit));
            text99_->setText(QString::number(settings_.LineLengthLimit));
        }
    }
    loaded_ = Shown();
}

QString F_AnalysisConfig::Shown() const
{
    QString shown;
    for (const QCheckBox* box : check_)
        shown += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return shown + QLatin1Char('\n') + text1_->text() + QLatin1Char('\n') + combo7_->currentText() + QLatin1Char('\n') +
           text99_->text();
}

void F_AnalysisConfig::reject()
{
    if (!stored_ && Shown() != loaded_ &&
        ShowMessage(QStringLiteral("変更した設定はまだ保存されていません。保存せずに閉じてよろしいですか？"),
                    QStringLiteral("確認メッセージ"), MessageIcon::Question,
                    MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    QDialog::reject();
}

void F_AnalysisConfig::SetPage(int page, bool ticked)
{
    for (int i = ItemGroupStart[page]; i < ItemGroupStart[page + 1]; ++i)
        check_[i]->setChecked(ticked);
}

void F_AnalysisConfig::Command17_Click()
{
    // Every value is checked before anything is stored, so a refusal leaves the tables, the
    // file and the user's edits as they are.
    QString problem = CheckLimitTexts(text1_->text(), text99_->text());
    QWidget* field = nullptr;
    QString range;
    if (!problem.isEmpty()) {
        // Which field failed: the first one alone, with a valid second, tells.
        const bool first = !CheckLimitTexts(text1_->text(), QStringLiteral("0")).isEmpty();
        range = first ? QStringLiteral("関数の行数は 30～300 の数字で指定してください。")
                      : QStringLiteral("1行の文字数は 1000 以下の数字で指定してください。");
        field = first ? text1_ : text99_;
    } else if (!(problem = CheckCommentRateText(combo7_->currentText())).isEmpty()) {
        range =
            QStringLiteral("コメント率は %1～%2 の数字で指定してください。").arg(kCommentRateMin).arg(kCommentRateMax);
        field = combo7_;
    }
    if (field) {
        ShowMessage(problem + QLatin1Char('\n') + range, QStringLiteral("エラーメッセージ"), MessageIcon::Critical);
        sstab1_->setCurrentIndex(0);
        field->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
        else
            combo7_->lineEdit()->selectAll();
        return;
    }
    if (std::none_of(std::begin(check_), std::end(check_), [](const QCheckBox* box) { return box->isChecked(); }) &&
        ShowMessage(
            QStringLiteral(
                "解析項目がひとつも選択されていません。このままでは何も解析されません。\n保存してよろしいですか？"),
            QStringLiteral("確認メッセージ"), MessageIcon::Warning, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    TakeIniWriteFailure();  // only this save's failures count
    for (int group = 0; group < kItemPageCount; ++group) {
        bool ticked[kItemCount];
        const int begin = ItemGroupStart[group];
        for (int i = begin; i < ItemGroupStart[group + 1]; ++i)
            ticked[i - begin] = check_[i]->isChecked();
        settings_.SaveGroupEnabled(group, ticked, ItemGroupStart[group + 1] - begin);
        if (group == 0 && !settings_.SaveLimits(text1_->text(), combo7_->currentText(), text99_->text())) {
            // What was stored so far stays stored; the rest keeps its old value.
            ShowMessage(QStringLiteral("解析項目の設定に失敗しました"), QStringLiteral("警告メッセージ"),
                        MessageIcon::None);
            stored_ = true;
            close();
            return;
        }
    }
    // The old file stays whole when a write fails; the user hears why, once.
    const QString failure = TakeIniWriteFailure();
    if (!failure.isEmpty())
        ShowMessage(QStringLiteral("設定を保存できませんでした: ") + failure, QStringLiteral("警告メッセージ"),
                    MessageIcon::Warning);
    accept();
}

void F_AnalysisConfig::Command18_Click()
{
    reject();
}

void F_AnalysisConfig::HELPTOOL_Click()
{
    ShowHelp();
}
