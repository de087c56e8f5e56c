/*
 * Turns the argument list into an Options value and builds the --help text from one table,
 * kOptionRows. Each row names an option and does one of three things: sets a bool member, stores
 * its value in a QString member, or passes the value to one of the Set* functions above it.
 * ParseRows runs that table for both entry points. ParseMergeOptions limits it to kMergeOptions,
 * while ParseOptions goes on to the rules that join several options, including resolving --shard
 * auto from the environment. Checks that need the known items and the settings bounds are left to
 * CheckOverrides, which is called separately.
 */
#include "options.h"

#include "option_table.h"
#include "settings.h"

#include <QFile>
#include <algorithm>
#include <cstring>

// The general part of --help. It ends with the output heading, and UsageText appends FormatHelp's
// list right after it.
const char kUsageAbout[] =
    "\n"
    "C のソースファイルを解析し、項目ごとの指摘と点数を報告します。フォルダは中を再帰的にたどり、\n"
    "名前が小文字の \".c\" で終わるファイルを解析します (\".C\" は C++ とみなして除きます)。\n"
    "解析する項目と上限値は設定ファイルに従います。設定ファイルは --settings で指定したもの、なければファイル\n"
    "のフォルダからリポジトリのルートまでさかのぼって最も近い veltro.ini (リポジトリの外では\n"
    "現在のフォルダより下かファイルと同じフォルダのもの)、なければ利用者の設定\n"
    "($XDG_CONFIG_HOME/veltro/Veltro.ini、既定 ~/.config/veltro/Veltro.ini)、それもなければ\n"
    "インストールされた既定値 (share/veltro/inifile/Veltro.ini) の順に探します。利用者の設定に\n"
    "ない項目は既定値を使います。プログラムのフォルダに書き込める場合 (build/app など) は、その\n"
    "フォルダの inifile/Veltro.ini を使います。UTF-8 で保存された設定ファイルは拒否します。\n"
    "各ファイルは別プロセスの一時フォルダで解析し、元のファイルは変更しません。結果は指定した\n"
    "順 (フォルダの中は名前順) に出力します。\n"
    "\n"
    "フォルダをたどるとき: フォルダへのリンクはたどりません。ファイルへのリンクは、指定した\n"
    "フォルダの中のファイルを指すものだけをたどり、外を指すものは標準エラーに知らせて除きます。\n"
    "FIFO やデバイスなどの特殊ファイルは除きます。中を読めないフォルダはエラーです (終了コード 2)。\n"
    "名前が \".\" で始まるフォルダとファイル (.git、.pc など) と、git の作業ツリーの中で git が\n"
    "無視するもの (.gitignore など) は除きます (--hidden、--no-ignore で含めます)。\n"
    "直接指定したパスはリンクでもたどりますが、通常のファイルでなければ読まずにエラーとします。\n"
    "ファイル名は UTF-8 でなくても (Shift_JIS の名前でも) そのまま扱います。\n"
    "-p、--compile-commands、--files-from で挙げたファイルは、コマンドラインで指定したものと同じく\n"
    "どこにあっても解析します。その名前をオプションとして読むことはありません。\n"
    "\n"
    "出力 (--format):\n";

// Printed after the option list: the merge subcommand, the suppression comments and the exit
// codes.
const char kUsageTail[] =
    "\n"
    "merge:\n"
    "  --shard で分けて --format json で出した結果を 1 つの報告にまとめます (ファイルは 1 回で解析したときの順)。\n"
    "  同じ版の veltro-check が同じ設定で作った分担だけをまとめ、分担のファイル以外は読みません。\n"
    "  text は --ng-only の形です。終了コードは解析と同じ規則です (--fail-under も同じ)。\n"
    "\n"
    "指摘の抑止:\n"
    "  ソースのコメント (// でも /* */ でも、Shift_JIS でも UTF-8 でも) に書きます。\n"
    "  veltro-ignore N[,M...]|*  その行の指摘を抑止します。コメントだけの行では次の行も対象です\n"
    "  veltro-ignore-begin N ... veltro-ignore-end N  その間の行の指摘を抑止します\n"
    "  veltro-ignore-file N      ファイル全体 (ファイル全体の指摘を含む) を抑止します\n"
    "  抑止した指摘とベースラインにある指摘は終了コードと text/gcc 出力から除きます。json では\n"
    "  \"suppressed\" で印を付け、sarif では suppressions に載せます。点数はプログラムと同じく\n"
    "  抑止した指摘も数えます (点数はファイルの状態を表し、抑止は報告だけを変えます)。\n"
    "\n"
    "終了コード:\n"
    "  0  どのファイルにも指摘がなかった\n"
    "  1  いずれかのファイルに指摘があった (エラーはなかった)。--fail-under を指定したときは、\n"
    "     点数が SCORE 未満のファイルがあった (指摘があるだけでは 1 にしません。--baseline の\n"
    "     新しい指摘と --report-unmatched の知らせは 1 にします)\n"
    "  2  使い方の誤り、解析する .c ファイルがない (--changed-since で変わったものがないときは 0)、\n"
    "     またはいずれかのファイルの解析エラー\n"
    "     (コピーや変換の失敗、一時フォルダーへの書き込みの失敗、解析の失敗、解析プロセスの\n"
    "     異常終了や時間切れ。理由は標準エラーと報告に出ます)\n"
    "  129, 130, 143  SIGHUP、SIGINT、SIGTERM で中断した\n";

namespace {

// Upper bound for --jobs. A value outside 1..kMaxJobs is a bad value, not a value that gets
// clamped.
const int kMaxJobs = 256;

// Trims before converting, so " 7 " gives 7. On failure *value is left as it was, which lets
// callers keep a default or an earlier value.
bool ParseInt(const QString& text, int32_t* value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

// The list is cleared first, so a later --items replaces an earlier one. Duplicates are dropped
// and the first order is kept, so "1,7,1" gives [1,7]. An empty part such as in "1,,7" fails the
// conversion and rejects the whole value.
bool SetItems(const QString& value, Options* options)
{
    options->items.clear();
    for (const QString& part : value.split(QLatin1Char(','))) {
        int32_t n;
        if (!ParseInt(part, &n))
            return false;
        if (!options->items.contains(n))
            options->items.append(n);
    }
    // split always yields at least one part, so reaching here with every part parsed means at
    // least one item.
    options->haveItems = !options->items.isEmpty();
    return options->haveItems;
}

// Exactly three comma-separated parts are needed: function lines, comment rate and line length, in
// that order. A blank part leaves both that limit and its limitGiven flag alone, so ",30," sets
// only limits[1] = 30. Ranges are checked later in CheckOverrides.
bool SetLimits(const QString& value, Options* options)
{
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() != 3)
        return false;
    for (int k = 0; k < 3; ++k) {
        if (parts[k].trimmed().isEmpty())
            continue;
        if (!ParseInt(parts[k], &options->limits[k]))
            return false;
        options->limitGiven[k] = true;
    }
    return true;
}

bool SetShard(const QString& value, Options* options)
{
    // shardAuto is assigned before anything else, so a later "K/N" clears an earlier "auto". The
    // zero index and count are filled in later by ShardFromCi.
    options->shardAuto = value == QLatin1String("auto");
    if (options->shardAuto) {
        options->shardIndex = options->shardCount = 0;
        return true;
    }
    const QStringList parts = value.split(QLatin1Char('/'));
    int32_t k = 0, n = 0;
    // Requires 1 <= K <= N. For example "2/3" is taken, while "0/3", "4/3" and "2" are bad values.
    if (parts.size() != 2 || !ParseInt(parts[0], &k) || !ParseInt(parts[1], &n) || n < 1 || k < 1 || k > n)
        return false;
    options->shardIndex = k;
    options->shardCount = n;
    return true;
}

// Only plain decimal digits: "+5", " 5" and "0x5" are no number a CI variable or score holds.
bool ParseDigits(const QString& text, int max, int* value)
{
    // Nine digits at most keeps toInt inside int, since 999999999 < 2^31, before the comparison
    // with max.
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    *value = text.toInt();
    return *value <= max;
}

// Accepts 0..100 inclusive. The Options default of -1 means no threshold.
bool SetFailUnder(const QString& value, Options* options)
{
    return ParseDigits(value, 100, &options->failUnder);
}

// clang tools' spelling: the build folder holding compile_commands.json.
bool SetBuildFolder(const QString& value, Options* options)
{
    if (value.isEmpty())
        return false;
    // A slash is added only when one is missing, so "build" and "build/" both give
    // "build/compile_commands.json". This writes the same member as --compile-commands.
    options->compileCommands = value + (value.endsWith(QLatin1Char('/')) ? "" : "/") + "compile_commands.json";
    return true;
}

bool SetUnmappable(const QString& value, Options* options)
{
    // Only these two lowercase spellings are accepted. replace leaves strictUnmappable false,
    // which is also its default.
    if (value != QLatin1String("replace") && value != QLatin1String("error"))
        return false;
    options->strictUnmappable = value == QLatin1String("error");
    return true;
}

bool SetFormat(const QString& value, Options* options)
{
    // An unknown name makes this a bad value and leaves options->format unchanged.
    const FormatRow* row = FindFormat(value);
    if (row)
        options->format = row->format;
    return row != nullptr;
}

QByteArray FormatOptionHelp()
{
    // The help line is built from the format table at run time, so the listed names follow that
    // table, default first.
    return "  --format " + FormatNames(FormatOrder::DefaultFirst) + "  出力の形式\n";
}

// Repeatable: each value is appended, and none replaces another. An empty pattern is rejected.
bool SetExclude(const QString& value, Options* options)
{
    if (value.isEmpty())
        return false;
    options->excludes.append(value);
    return true;
}

bool SetJobs(const QString& value, Options* options)
{
    int32_t jobs;
    // 0 cannot be given here, even though Options::jobs uses 0 internally to mean one job per
    // core.
    if (!ParseInt(value, &jobs) || jobs < 1 || jobs > kMaxJobs)
        return false;
    options->jobs = jobs;
    return true;
}

bool SetTimeout(const QString& value, Options* options)
{
    return ParseTimeoutSeconds(value, &options->timeoutSeconds);
}

bool SetInputEncoding(const QString& value, Options* options)
{
    // Lowercased first, so "UTF-8", "Sjis" and "EUC-JP" match their aliases.
    const QString v = value.toLower();
    if (v == QLatin1String("auto"))
        options->encoding = InputEncoding::Auto;
    else if (v == QLatin1String("cp932") || v == QLatin1String("shift_jis") || v == QLatin1String("sjis"))
        options->encoding = InputEncoding::Cp932;
    else if (v == QLatin1String("utf-8") || v == QLatin1String("utf8"))
        options->encoding = InputEncoding::Utf8;
    else if (v == QLatin1String("euc-jp") || v == QLatin1String("eucjp"))
        options->encoding = InputEncoding::EucJp;
    else if (v == QLatin1String("iso-2022-jp") || v == QLatin1String("jis"))
        options->encoding = InputEncoding::Iso2022Jp;
    else
        return false;
    return true;
}

// In the order --help lists them.
const OptionRow<Options> kOptionRows[] = {
    {"--format", nullptr, nullptr, nullptr, SetFormat, nullptr, FormatOptionHelp},
    {"--output", "-o", nullptr, &Options::output, nullptr,
     "  -o, --output FILE       結果を FILE に書きます (既定と - は標準出力)。一時ファイルに書いて\n"
     "                          書き終えてから置き換えます。FIFO、パイプ、/dev/null などのデバイスには\n"
     "                          そのまま書きます。入力や設定ファイルと同じファイルは何も読む前に拒否します\n"},
    {"--ng-only", nullptr, &Options::ngOnly, nullptr, nullptr,
     "  --ng-only               text で指摘の行だけを出力します\n"},
    {"--settings", nullptr, nullptr, &Options::settingsFile, nullptr,
     "  --settings FILE         設定ファイルを指定します\n"},
    {"--items", nullptr, nullptr, nullptr, SetItems,
     "  --items 1,7,62          設定に代えて、これらの解析番号だけを解析します\n"},
    {"--limits", nullptr, nullptr, nullptr, SetLimits,
     "  --limits FLL,CRL,LLL    関数の行数、コメント率、1 行の文字数の上限を変えます\n"
     "                          (空欄は設定のまま。例: --limits ,30,)\n"},
    {"--exclude", nullptr, nullptr, nullptr, SetExclude,
     "  --exclude GLOB          GLOB に合うファイルとフォルダを除きます (何度でも指定可)。\n"
     "                          パス全体またはその途中のフォルダ以降に対して照合します\n"
     "                          (例: --exclude 'test_*.c' --exclude 'third_party')\n"},
    {"--hidden", nullptr, &Options::hidden, nullptr, nullptr,
     "  --hidden                フォルダをたどるとき、名前が \".\" で始まるフォルダとファイルも解析します\n"},
    {"--no-ignore", nullptr, &Options::noIgnore, nullptr, nullptr,
     "  --no-ignore             フォルダをたどるとき、git が無視するファイル (.gitignore など) も解析します\n"},
    {"--jobs", "-j", nullptr, nullptr, SetJobs,
     "  -j, --jobs N            同時に動かす解析プロセスの数 (既定: CPU コア数)\n"},
    {"--timeout", nullptr, nullptr, nullptr, SetTimeout,
     "  --timeout SEC           1 ファイルの解析の制限時間 (秒、既定 60、0 で無制限)\n"},
    {"--input-encoding", nullptr, nullptr, nullptr, SetInputEncoding,
     "  --input-encoding auto|cp932|utf-8|euc-jp|iso-2022-jp\n"
     "                          入力の文字コード。auto (既定) は BOM があればそれに従い、次に\n"
     "                          ASCII を NUL で埋めた並びから UTF-16/UTF-32 を、漢字のエスケープ\n"
     "                          シーケンスから ISO-2022-JP を見分けます。UTF-8 として正しくない\n"
     "                          ファイルは CP932 と EUC-JP のうち日本語として読める方、どちらとも\n"
     "                          読めるファイルは中身で決めます。CP932 以外は行番号を保ったまま\n"
     "                          Shift_JIS (CP932) に変換して解析します\n"},
    {"--baseline", nullptr, nullptr, &Options::baseline, nullptr,
     "  --baseline FILE         FILE に記録済みの指摘を除き、新しい指摘だけを報告します\n"},
    {"--write-baseline", nullptr, nullptr, &Options::writeBaseline, nullptr,
     "  --write-baseline FILE   今回の指摘を FILE に記録します (抑止した指摘は除く)\n"},
    {"--compare", nullptr, nullptr, &Options::compare, nullptr,
     "  --compare PREVIOUS.json HTML の報告の先頭に、前回の --format json の報告と比べた新しい指摘、\n"
     "                          直った指摘、ファイルごとと全体の点数の変化を載せます\n"},
    {"--report-unmatched", nullptr, &Options::reportUnmatched, nullptr, nullptr,
     "  --report-unmatched      何も抑止しなかった veltro-ignore コメントを標準エラーに出し、\n"
     "                          あれば終了コードを 1 にします\n"},
    {"--changed-since", nullptr, nullptr, &Options::changedSince, nullptr,
     "  --changed-since REF     git の REF と異なる .c ファイルと、追跡されていない .c ファイル\n"
     "                          だけを解析します。変わった .c ファイルがなければ、そう知らせて\n"
     "                          終了コード 0 で終わります\n"},
    {"--cache", nullptr, nullptr, &Options::cacheDir, nullptr,
     "  --cache DIR             ファイルごとの結果をキャッシュします\n"
     "                          (既定: $XDG_CACHE_HOME/veltro/results、なければ ~/.cache/veltro/results)\n"},
    {"--no-cache", nullptr, &Options::noCache, nullptr, nullptr, "  --no-cache              キャッシュを使いません\n"},
    {"-p", nullptr, nullptr, nullptr, SetBuildFolder,
     "  -p BUILD_DIR            BUILD_DIR/compile_commands.json の .c ファイルを解析します\n"},
    {"--compile-commands", nullptr, nullptr, &Options::compileCommands, nullptr,
     "  --compile-commands FILE コンパイルデータベース FILE (compile_commands.json) の各項目の file の\n"
     "                          うち .c ファイルを解析します。相対パスは項目の directory から見たもの\n"
     "                          で、同じファイルは 1 回だけ解析します。arguments と command は読みません\n"},
    {"--files-from", nullptr, nullptr, &Options::filesFrom, nullptr,
     "  --files-from FILE       FILE (- は標準入力) に 1 行に 1 つずつ書いたファイルとフォルダを解析します\n"
     "                          (相対パスは現在のフォルダから。行末の CR と空行は除きます)\n"},
    {"--null", "-0", &Options::nullSeparated, nullptr, nullptr,
     "  -0, --null              --files-from の名前を改行ではなく NUL 文字で区切ります\n"
     "                          (find -print0、git ls-files -z の出力)\n"},
    {"--shard", nullptr, nullptr, nullptr, SetShard,
     "  --shard K/N|auto        入力をパスで N 個に安定して分けた K 番目 (1 から) だけを解析します。\n"
     "                          auto は GitLab CI の parallel: が設定する CI_NODE_INDEX と\n"
     "                          CI_NODE_TOTAL から決め、どの分担にしたかを標準エラーに出します\n"},
    {"--fail-under", nullptr, nullptr, nullptr, SetFailUnder,
     "  --fail-under SCORE      点数が SCORE (0 から 100) 未満のファイルがあれば終了コードを 1 に\n"
     "                          し、そのファイルと点数を標準エラーに出します。指摘があるだけでは\n"
     "                          1 にしません (--baseline の新しい指摘と --report-unmatched を除く)\n"},
    {"--unmappable", nullptr, nullptr, nullptr, SetUnmappable,
     "  --unmappable replace|error\n"
     "                          Shift_JIS (CP932) にない文字を「〓」に置き換えて解析し、その数と\n"
     "                          最初の位置を知らせます (replace、既定)。error ではそのファイルを\n"
     "                          エラーとします\n"},
    {"--verbose", "-v", &Options::verbose, nullptr, nullptr,
     "  -v, --verbose           ファイルごとに、みなした文字コードと使った設定ファイルを標準エラーに\n"
     "                          出します\n"},
    {"--quiet", "-q", &Options::quiet, nullptr, nullptr, "  -q, --quiet             端末での進捗表示を出しません\n"},
    {"--progress", nullptr, &Options::progressLines, nullptr, nullptr,
     "  --progress              端末でなくても、ファイルを 1 つ終えるごとに進捗を 1 行ずつ標準エラーに\n"
     "                          出します (\"[済み/全体] 指摘 N 件  T 秒\"、始めに [0/全体])\n"},
    {"--stats", nullptr, &Options::stats, nullptr, nullptr,
     "  --stats                 解析後、ファイル数、時間、解析プロセスの最大メモリを標準エラーに出します\n"},
    {"--version", nullptr, &Options::version, nullptr, nullptr, "  --version               版を表示します\n"},
    {"--help", "-h", &Options::help, nullptr, nullptr, "  -h, --help              この説明を表示します\n"},
};

}  // namespace

// Puts the help together in this order: the usage lines (the merge line lists the formats in
// table-row order), kUsageAbout, the format list, each option row's help, then kUsageTail.
QByteArray UsageText()
{
    QByteArray text = "使い方: veltro-check [オプション] FILE.c|フォルダ ...\n"
                      "        veltro-check [オプション] -p BUILD_DIR|--compile-commands FILE|--files-from FILE "
                      "[FILE.c|フォルダ ...]\n"
                      "        veltro-check merge [--format " +
                      FormatNames(FormatOrder::Rows) +
                      "] [-o FILE] [--fail-under SCORE] [--settings FILE] SHARD.json ...\n";
    text += kUsageAbout + FormatHelp() + "\nオプション:\n";
    return text + OptionHelp(kOptionRows) + kUsageTail;
}

namespace {

// The shards hold the run's configuration; merge reads its settings only for the report's texts.
const char* const kMergeOptions[] = {"--format", "--output", "--fail-under", "--settings", "--help"};

// `raw` is indexed in step with `args`. When it is shorter, for example not given at all, an
// operand's bytes come from encoding its QString name instead.
bool ParseRows(const QStringList& args, Options* options, QString* error, const QList<QByteArray>& raw, bool merging)
{
    const auto operand = [&](int i) {
        options->inputs.append(args[i]);
        options->inputBytes.append(i < raw.size() ? raw[i] : QFile::encodeName(args[i]));
        return true;
    };
    // A row is usable in merge only if its long name is in kMergeOptions. Short spellings such as
    // -o go through their row, so they follow the long name's rule.
    const auto takes = [](const OptionRow<Options>& row) {
        return std::any_of(std::begin(kMergeOptions), std::end(kMergeOptions),
                           [&row](const char* name) { return std::strcmp(name, row.name) == 0; });
    };
    OptionError wrong;
    // When not merging, no filter is passed, so every row is taken.
    if (!ParseOptionRows<Options>(kOptionRows, args, options, operand, &wrong,
                                  merging ? std::function<bool(const OptionRow<Options>&)>(takes) : nullptr)) {
        switch (wrong.problem) {
        // Only reachable while merging: the option exists but its long name is not in
        // kMergeOptions.
        case OptionProblem::NotTaken:
            *error = QStringLiteral("merge では使えないオプションです: %1").arg(wrong.name);
            break;
        case OptionProblem::TakesNoValue: *error = QStringLiteral("%1 は値をとりません").arg(wrong.name); break;
        case OptionProblem::MissingValue: *error = QStringLiteral("%1 に値がありません").arg(wrong.name); break;
        case OptionProblem::BadValue:
            *error = QStringLiteral("%1 の値が正しくありません: %2").arg(wrong.name, wrong.value);
            break;
        // An unknown option and an argument that is not an option are both reported by the
        // argument exactly as typed.
        case OptionProblem::Unknown:
        case OptionProblem::NotAnOption: *error = QStringLiteral("不明なオプションです: %1").arg(wrong.arg); break;
        }
        return false;
    }
    return true;
}

}  // namespace

// Each row gives its long name and then, if it has one, its short name, for example "--output"
// followed by "-o".
QStringList OptionNames()
{
    QStringList names;
    for (const OptionRow<Options>& row : kOptionRows) {
        names << QLatin1String(row.name);
        if (row.shortName)
            names << QLatin1String(row.shortName);
    }
    return names;
}

QStringList MergeOptionNames()
{
    QStringList names;
    for (const char* name : kMergeOptions)
        names << QLatin1String(name);
    return names;
}

// Only --help may go without inputs. None of the format and shard rules that ParseOptions adds are
// applied here.
bool ParseMergeOptions(const QStringList& args, Options* options, QString* error, const QList<QByteArray>& raw)
{
    if (!ParseRows(args, options, error, raw, true))
        return false;
    if (!options->help && options->inputs.isEmpty()) {
        *error = QStringLiteral("まとめる JSON の報告を指定してください");
        return false;
    }
    return true;
}

// The order of the checks matters. The "." default for --changed-since is added before the
// empty-input check below, so `--changed-since REF` alone passes that check. Format-dependent
// rules run only after every argument is read, so `--ng-only --format text` and `--format text
// --ng-only` are judged alike.
bool ParseOptions(const QStringList& args, Options* options, QString* error, const QList<QByteArray>& raw)
{
    if (!ParseRows(args, options, error, raw, false))
        return false;
    // Changed files are looked for under the current folder unless files or folders are named.
    if (!options->changedSince.isEmpty() && options->inputs.isEmpty() && options->compileCommands.isEmpty() &&
        options->filesFrom.isEmpty()) {
        options->inputs.append(QStringLiteral("."));
        options->inputBytes.append(QByteArray("."));
    }
    if (options->nullSeparated && options->filesFrom.isEmpty()) {
        *error = QStringLiteral("-0 は --files-from と一緒に指定してください");
        return false;
    }
    // --shard auto is resolved here, not in SetShard, so the environment is read only for a run
    // that asked for it and only after all arguments are parsed.
    if (options->shardAuto && !ShardFromCi(QProcessEnvironment::systemEnvironment(), &options->shardIndex,
                                           &options->shardCount, &options->shardNote, error))
        return false;
    // A compile database or a --files-from list counts as input even when no paths are named on
    // the command line.
    const bool listed = !options->compileCommands.isEmpty() || !options->filesFrom.isEmpty();
    // --help and --version need no input to check.
    if (!options->help && !options->version && options->inputs.isEmpty() && !listed) {
        *error = QStringLiteral("解析するファイルまたはフォルダを指定してください");
        return false;
    }
    if (!options->compare.isEmpty() && options->format != OutputFormat::Html) {
        *error = QStringLiteral("--compare は --format html でだけ使えます");
        return false;
    }
    if (options->ngOnly && options->format != OutputFormat::Text) {
        *error = QStringLiteral("--ng-only は --format text でだけ使えます");
        return false;
    }
    return true;
}

// QProcessEnvironment::value gives an empty string both for an unset variable and for one set to
// empty, so both count as missing. For example, CI_NODE_INDEX=2 with CI_NODE_TOTAL=3 gives index 2
// and count 3, and "+2" or " 2" is refused by ParseDigits.
bool ShardFromCi(const QProcessEnvironment& environment, int* index, int* count, QString* note, QString* error)
{
    const QString indexText = environment.value(QStringLiteral("CI_NODE_INDEX"));
    const QString totalText = environment.value(QStringLiteral("CI_NODE_TOTAL"));
    const auto fail = [error](const QString& reason) {
        *error = QStringLiteral("--shard auto: ") + reason;
        return false;
    };
    if (indexText.isEmpty() && totalText.isEmpty())
        return fail(QStringLiteral("環境変数 CI_NODE_INDEX と CI_NODE_TOTAL がありません "
                                   "(GitLab CI の parallel: のジョブで使います)"));
    if (totalText.isEmpty())
        return fail(QStringLiteral("環境変数 CI_NODE_TOTAL がありません"));
    // Upper bound given to ParseDigits for both variables. An index above the total is still
    // refused separately below.
    const int kMaxShards = 1000000;
    int total = 0;
    if (!ParseDigits(totalText, kMaxShards, &total) || total < 1)
        return fail(QStringLiteral("CI_NODE_TOTAL=%1 は 1 以上の整数ではありません").arg(totalText));
    // GitLab sets no index, and a total of 1, for a job without parallel:.
    if (indexText.isEmpty() && total == 1) {
        *index = *count = 1;
        *note =
            QStringLiteral("--shard auto: CI_NODE_INDEX がなく CI_NODE_TOTAL=1 なので、分けずにすべてを解析します。");
        return true;
    }
    if (indexText.isEmpty())
        return fail(QStringLiteral("環境変数 CI_NODE_INDEX がありません (CI_NODE_TOTAL=%1)").arg(totalText));
    int k = 0;
    if (!ParseDigits(indexText, kMaxShards, &k) || k < 1 || k > total)
        return fail(QStringLiteral("CI_NODE_INDEX=%1 は 1 から CI_NODE_TOTAL (%2) までの整数ではありません")
                        .arg(indexText, totalText));
    *index = k;
    *count = total;
    *note = QStringLiteral("--shard auto: CI_NODE_INDEX=%1、CI_NODE_TOTAL=%2 から分担 %1/%2 を解析します。")
                .arg(k)
                .arg(total);
    return true;
}

// Encoded to file-system bytes so that output paths can be compared with these lists. The compile
// database comes first when both are given.
QList<QByteArray> ListFiles(const Options& options)
{
    QList<QByteArray> lists;
    if (!options.compileCommands.isEmpty())
        lists.append(QFile::encodeName(options.compileCommands));
    if (!options.filesFrom.isEmpty() && options.filesFrom != QLatin1String("-"))
        lists.append(QFile::encodeName(options.filesFrom));
    return lists;
}

// Each --items number must appear in ItemOrder. The first unknown one is reported.
bool CheckOverrides(const Options& options, QString* error)
{
    for (int item : options.items) {
        if (std::find(std::begin(ItemOrder), std::end(ItemOrder), item) == std::end(ItemOrder)) {
            *error = QStringLiteral("--items: 解析番号 %1 はありません").arg(item);
            return false;
        }
    }
    // The settings dialog's bounds: a limit it would refuse is refused here too.
    const QString lines = QString::number(options.limitGiven[0] ? options.limits[0] : kFunctionLinesMin);
    const QString length = QString::number(options.limitGiven[2] ? options.limits[2] : kLineLengthMin);
    const QString check = CheckLimitTexts(lines, length);
    if (!check.isEmpty()) {
        *error = QStringLiteral("--limits: ") + check;
        return false;
    }
    // A given line length below kLineLengthMin is refused with its own message.
    if (options.limitGiven[2] && options.limits[2] < kLineLengthMin) {
        *error = QStringLiteral("--limits: 1行の文字数は %1 以上にしてください。").arg(kLineLengthMin);
        return false;
    }
    // The comment rate is checked on its own, inclusive at both ends, and only when it was given.
    if (options.limitGiven[1] && (options.limits[1] < kCommentRateMin || options.limits[1] > kCommentRateMax)) {
        *error = QStringLiteral("--limits: コメント率は %1 から %2 にしてください。")
                     .arg(kCommentRateMin)
                     .arg(kCommentRateMax);
        return false;
    }
    return true;
}
