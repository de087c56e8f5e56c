#include "run_phases.h"

#include "changed.h"
#include "file_lists.h"
#include "shard.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

int GatherInputs(RunState* run)
{
    const Options& options = run->options;
    // Listed names are paths as if named on the command line, never parsed as options.
    QList<QByteArray> named = options.inputBytes;
    QList<ListedFile> built;
    QString error;
    if (!options.filesFrom.isEmpty() &&
        !ReadFileList(QFile::encodeName(options.filesFrom), options.nullSeparated, &named, &error))
        return UsageError(error);
    if (!options.compileCommands.isEmpty() &&
        !ReadCompileCommands(QFile::encodeName(options.compileCommands), AbsoluteInput("."), &built, &error))
        return UsageError(error);
    WalkRules rules;
    rules.hidden = options.hidden;
    rules.ignored = options.noIgnore;
    run->collected = CollectInputs(named, options.excludes, built, rules);
    QList<InputFile>& files = run->files;
    files = run->collected.files;
    for (const QString& folderError : run->collected.errors)
        PrintError(folderError);
    if (!options.quiet)
        for (const QString& link : run->collected.skipped)
            PrintError(link + QStringLiteral(": 指定したフォルダの外を指すリンクなのでたどりません。"));
    // A CI job pointed at the wrong folder must fail, not pass with nothing checked.
    if (files.isEmpty()) {
        if (run->collected.errors.isEmpty())
            PrintError(QStringLiteral("解析する .c ファイルが見つかりません。"));
        return kExitError;
    }
    // A change that touches no .c file, or a share left empty, has nothing to fail on.
    if (!options.changedSince.isEmpty() && !KeepChanged(options.changedSince, &files, &error))
        return UsageError(error);
    if (options.shardAuto)
        PrintError(options.shardNote);
    if (options.shardCount > 0)
        files = TakeShard(files, options.shardIndex, options.shardCount);
    if (files.isEmpty() && !options.quiet)
        PrintError(options.changedSince.isEmpty() ? QStringLiteral("この分担に .c ファイルはありません。")
                                                  : QStringLiteral("変更された .c ファイルはありません。"));
    if (!run->adoption.Start(&error))
        return UsageError(error);
    // Files under one settings file run together; a veltro.ini beside them loads its own.
    QStringList settingsErrors;
    run->groups = GroupBySettings(files, options.settingsFile, &settingsErrors);
    for (const QString& settingsError : settingsErrors)
        PrintError(settingsError);
    return settingsErrors.isEmpty() ? kGoOn : kExitError;
}

int OpenOutput(RunState* run)
{
    const Options& options = run->options;
    QList<QByteArray> walked;
    for (const InputFile& file : run->files)
        walked.append(file.bytes);
    QList<QByteArray> settings;
    const SettingsFiles own = run->settings.Files();
    for (const QString& file :
         {options.settingsFile, own.file, own.userCopy, own.defaults, run->base.settingsFile, run->base.defaultsFile})
        if (!file.isEmpty())
            settings.append(QFile::encodeName(file));
    for (const SettingsGroup& group : run->groups)
        if (!group.settingsFile.isEmpty())
            settings.append(QFile::encodeName(QFileInfo(group.settingsFile).absoluteFilePath()));
    const QList<Collision> reads{{QStringLiteral("入力"), walked},
                                 {QStringLiteral("入力または設定ファイル"), settings + ListFiles(options)}};
    const QString refused = CheckOutputs(options, reads);
    if (!refused.isEmpty())
        return UsageError(refused);
    QString error;
    if (!options.compare.isEmpty() && !LoadPreviousRun(options.compare, &run->previous, &error)) {
        PrintError(QStringLiteral("--compare: ") + options.compare + QStringLiteral(": ") + error);
        return kExitError;
    }
    // The writer's own last check covers all of them again.
    QList<QByteArray> guarded = AllPaths(reads)
                                << QFile::encodeName(options.baseline) << QFile::encodeName(options.compare);
    run->adoption.GuardRecord(guarded + QList<QByteArray>{run->output});
    QString reason;
    if (!OpenOutputFile(&run->outputFile, options.output, guarded << QFile::encodeName(options.writeBaseline),
                        &reason)) {
        PrintError(QStringLiteral("出力ファイルを開けません: ") + options.output + QStringLiteral(": ") + reason);
        return kExitError;
    }
    run->out = run->outputFile.File();
    return kGoOn;
}
