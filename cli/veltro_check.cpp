// veltro-check: one analysis from the command line, for batch use and CI. It uses the program
// folder's settings and library like the program, but analyses in a private temporary folder
// and never takes the program's single-instance lock.
#include "analysis_run.h"
#include "scoring.h"
#include "settings.h"
#include "sjis.h"
#include "tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "使い方: veltro-check FILE.c\n"
    "\n"
    "C のソースファイルを 1 つ解析し、結果ファイルの内容 (UTF-8) と点数の行 \"score: N\" を\n"
    "表示します。解析する項目と上限値は、このプログラムのフォルダの inifile/Veltro.ini に\n"
    "従います。解析は一時フォルダで行い、元のファイルは変更しません。\n"
    "UTF-8 のファイルは CP932 に変換して解析し、それ以外は CP932 として扱います。\n"
    "\n"
    "終了コード:\n"
    "  0  どの項目も何も見つけなかった\n"
    "  1  いずれかの項目が指摘を見つけた\n"
    "  2  エラー (ファイルのコピーや解析の失敗。理由は標準エラーに出ます)\n"
    "\n"
    "オプション:\n"
    "  -h, --help  この説明を表示します\n";

void PrintError(const QString& text)
{
    std::fprintf(stderr, "veltro-check: %s\n", text.toUtf8().constData());
}

// The result file as UTF-8 with LF line ends.
void PrintResultFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray text = DecodeCp932Lossy(file.readAll()).toUtf8();
    text.replace("\r\n", "\n");
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
}

bool AnyFindings(const AnalysisRequest& request)
{
    for (int i = 0; i < VELTRO_MAX_ITEMS && request.ItemNo[i] != 0; ++i)
        if (request.NgCount[i] != 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.contains("-h") || args.contains("--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() != 1 || args[0].startsWith('-')) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    ProgramFolder = QCoreApplication::applicationDirPath();
    LoadSettings();  // a bad settings value is reported and the tables stay as far as read

    // Resolved now: the current folder changes for the call.
    const QFileInfo source(QFileInfo(args[0]).absoluteFilePath());
    QTemporaryDir work(QDir::tempPath() + "/veltro-check-XXXXXX");
    if (!work.isValid()) {
        PrintError(CopyFailedMessage().text);
        return 2;
    }
    // The library writes its result file into the current folder.
    const QString callerFolder = QDir::currentPath();
    if (!QDir::setCurrent(work.path())) {
        PrintError(CopyFailedMessage().text);
        return 2;
    }
    const bool called = RunAnalysis(source.absolutePath(), source.fileName(), work.path());
    QDir::setCurrent(callerFolder);
    if (!called) {
        PrintError(CopyFailedMessage().text);
        return 2;
    }

    const QString resultFile = QDir(work.path()).filePath("AnalysisResult.txt");
    PrintResultFile(resultFile);
    if (Request.Status != VELTRO_STATUS_OK) {
        PrintError(StatusMessage(Request.Status).text);
        return 2;
    }
    const ScoreResult score = ComputeScore(Request, RaderWeight);
    std::memcpy(AxisScore, score.axisScore, sizeof AxisScore);
    std::printf("score: %d\n", score.score);
    return AnyFindings(Request) ? 1 : 0;
}
