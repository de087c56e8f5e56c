#include "window_rerun.h"

#include "file_names.h"
#include "message.h"
#include "program_run.h"
#include "resultfile.h"
#include "tables.h"
#include "window_widgets.h"
#include "workfolder.h"

#include <QFileInfo>

namespace {

void Show(const RunMessage& message)
{
    ShowMessage(message.text, message.title, message.icon);
}

}  // namespace

bool AnalyseAndReport(Settings& settings, const QByteArray& folder, const QByteArray& fileName, BusyPointer& busy)
{
    bool called = false;
    try {
        called = RunAnalysis(settings, folder, fileName);
    } catch (...) {
        called = false;
    }
    busy.Restore();
    if (!called) {
        Show(CopyFailedMessage(LastCopyReport().failure));
        return false;
    }
    if (settings.Request.Status != VELTRO_STATUS_OK) {
        Show(StatusMessage(settings.Request.Status, RefusalTextBeside(ResultFilePath())));
        return false;
    }
    if (!DeleteAnalysisCopies(WorkFolder())) {
        Show(CleanupFailedMessage());
        return false;
    }
    return true;
}

void OfferReanalysis(Settings& settings)
{
    const QByteArray source = SourcePathBytes();
    if (ShowMessage(QStringLiteral("保存したファイルをもう一度解析しますか？"), QStringLiteral("確認メッセージ"),
                    MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    BusyPointer busy;
    if (AnalyseAndReport(settings, FolderPart(source), FileNamePart(source), busy))
        emit ResultNotifier::Instance()->ResultChanged();
}

ResultNotifier* ResultNotifier::Instance()
{
    static ResultNotifier notifier;
    return &notifier;
}
