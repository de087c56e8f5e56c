#include "run_phases.h"

#include "advice.h"
#include "analysis_run.h"
#include "cache.h"
#include "formats.h"
#include "settings_file.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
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
bool LoadSettingsFile(const QString& file, const QString& projectFile, const Layout& base, Settings* settings)
{
    QString error;
    if (LoadRunSettings(file, projectFile, base, settings, &error))
        return true;
    PrintError(error);
    return false;
}

void ApplyOverrides(const Options& options, Settings* settings)
{
    if (options.haveItems)
        for (int item : ItemOrder)
            settings->ItemEnabled[item] = options.items.contains(item) ? 1 : 0;
    if (options.limitGiven[0])
        settings->FunctionLineLimit = options.limits[0];
    if (options.limitGiven[1])
        settings->CommentRateLimit = options.limits[1];
    if (options.limitGiven[2])
        settings->LineLengthLimit = options.limits[2];
    settings->BuildRequest();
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

bool LoadTheSettings(const QString& projectFile, const Layout& base, Settings* settings, SettingsTexts* texts,
                     bool weights, const Options& options)
{
    if (!LoadSettingsFile(options.settingsFile, projectFile, base, settings))
        return false;
    ApplyOverrides(options, settings);
    texts->ReadFrom(*settings);
    texts->Preload(settings->Request, weights);
    return true;
}

int PrepareSettings(const char* argv0, RunState* run)
{
    const Options& options = run->options;
    const QString programFolder = ProgramFolderOfExecutable(argv0);
    run->base = PlacedLayout(ResolveLayout(programFolder, SessionUserFolders(), getpid()), programFolder);
    // A report written over what it reports on would destroy it: refused before anything is read.
    run->output = QFile::encodeName(options.output);
    QList<QByteArray> guarded = options.inputBytes + ListFiles(options);
    for (const QString& settings : {options.settingsFile, run->base.settingsFile, run->base.defaultsFile})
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
    if (!LoadTheSettings(QString(), run->base, &run->settings, &run->texts, run->assess, options))
        return kExitError;
    const QString help = HelpFolder(run->base) + QStringLiteral("/index.html");
    if (QFileInfo(help).isFile() && QFileInfo(help).isAbsolute())
        run->texts.helpPage = QUrl::fromLocalFile(help).toString(QUrl::FullyEncoded);
    run->texts.configuration = ConfigurationDigest(AnalysisContext(
        SettingsBytes(run->settings.Files()), run->settings.Request, options.encoding, options.strictUnmappable));
    return kGoOn;
}

int LoadAnalysisLibrary(RunState* run)
{
    if (!dlopen(QFile::encodeName(LibraryFile(run->base)).constData(), RTLD_NOW | RTLD_LOCAL)) {
        PrintError(QStringLiteral("解析ライブラリを読み込めません: ") + QString::fromLocal8Bit(dlerror()));
        return kExitError;
    }
    return kGoOn;
}
