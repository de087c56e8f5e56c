#include "run_phases.h"

#include "advice.h"
#include "analysis_run.h"
#include "cache.h"
#include "formats.h"
#include "settings.h"
#include "settings_file.h"
#include "tables.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace {

QString ProgramFolderOfExecutable(const char* argv0)
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.canonicalFilePath();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QFileInfo(QFile::decodeName(argv0)).absolutePath();
}

// Each group of files starts from the layout's own choice, so no earlier veltro.ini stays in
// force; then the language server's and the runner's one lookup.
bool LoadSettingsFile(const QString& file, const Layout& base)
{
    UseSettingsFile(base.settingsFile, base.defaultsFile);
    QString error;
    if (LoadRunSettings(file, &error))
        return true;
    PrintError(error);
    return false;
}

void ApplyOverrides(const Options& options)
{
    if (options.haveItems)
        for (int item : ItemOrder)
            ItemEnabled[item] = options.items.contains(item) ? 1 : 0;
    if (options.limitGiven[0])
        FunctionLineLimit = options.limits[0];
    if (options.limitGiven[1])
        CommentRateLimit = options.limits[1];
    if (options.limitGiven[2])
        LineLengthLimit = options.limits[2];
    BuildRequest();
}

}  // namespace

void PrintError(const QString& text)
{
    std::fprintf(stderr, "veltro-check: %s\n", EscapeControls(text).toUtf8().constData());
}

int UsageError(const QString& text)
{
    PrintError(text);
    std::fputs("詳しくは veltro-check --help を見てください。\n", stderr);
    return kExitError;
}

// The tables are the process's: each group of files loads its settings again, weights and all.
bool LoadTheSettings(const QString& file, const Layout& base, SettingsTexts* texts, bool weights,
                     const Options& options)
{
    if (!LoadSettingsFile(file, base))
        return false;
    ApplyOverrides(options);
    texts->Preload(Request, weights);
    return true;
}

int PrepareSettings(const char* argv0, RunState* run)
{
    const Options& options = run->options;
    const QString programFolder = ProgramFolderOfExecutable(argv0);
    ProgramFolder = programFolder;
    UseLayout(ResolveLayout(programFolder, SessionUserFolders(), getpid()));
    run->base = ActiveLayout();
    // A report written over what it reports on would destroy it: refused before anything is read.
    run->output = QFile::encodeName(options.output);
    QList<QByteArray> guarded = options.inputBytes;
    for (const QString& settings : {options.settingsFile, SettingsFilePath(), DefaultSettingsFilePath()})
        if (!settings.isEmpty())
            guarded << QFile::encodeName(settings);
    const QString refused = CheckOutputs(options, {{QStringLiteral("入力または設定ファイル"), guarded}});
    if (!refused.isEmpty())
        return UsageError(refused);
    InitAdviceTexts();

    run->assess = run->format.Needs(kNeedsAssessment);
    // The text report prints the result text as it stands; only --ng-only picks findings out,
    // or a suppression or baseline that may take some out.
    run->needFindings = run->format.Needs(kNeedsFindings) || options.ngOnly;
    // Everything the reports read from the settings, read now while the file is at hand.
    if (!LoadTheSettings(options.settingsFile, run->base, &run->texts, run->assess, options))
        return kExitError;
    run->texts.configuration =
        ConfigurationDigest(AnalysisContext(SettingsBytes(), Request, options.encoding, options.strictUnmappable));
    return kGoOn;
}

int LoadAnalysisLibrary(RunState*)
{
    if (!dlopen(QFile::encodeName(LibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL)) {
        PrintError(QStringLiteral("解析ライブラリを読み込めません: ") + QString::fromLocal8Bit(dlerror()));
        return kExitError;
    }
    return kGoOn;
}
