#include "options.h"

#include "settings.h"
#include "tables.h"

#include <QFile>
#include <algorithm>

const char kUsage[] =
    "使い方: veltro-check [オプション] FILE.c|フォルダ ...\n"
    "        veltro-check merge [--format json|sarif|html|text|gcc] [-o FILE] SHARD.json ...\n"
    "\n"
    "C のソースファイルを解析し、項目ごとの指摘と点数を報告します。フォルダは中を再帰的にたどり、\n"
    "名前が \".c\" で終わる (大文字小文字を問わない) ファイルをすべて解析します。解析する項目と\n"
    "上限値は設定ファイルに従います。設定ファイルは --settings で指定したもの、なければファイル\n"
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
    "直接指定したパスはリンクでもたどりますが、通常のファイルでなければ読まずにエラーとします。\n"
    "ファイル名は UTF-8 でなくても (Shift_JIS の名前でも) そのまま扱います。\n"
    "\n"
    "出力 (--format):\n"
    "  text   ファイルごとに \"file: パス\"、結果ファイルの内容 (UTF-8)、\"score: N\" (既定)\n"
    "         --ng-only では指摘だけを \"パス:行: [item N] 内容\" の形で出力します\n"
    "  json   ファイルごとの状態、項目 (番号、名前、NG数、指摘)、6 軸の値、点数、評価文\n"
    "  sarif  SARIF 2.1.0 (指摘 1 件が result 1 件、規則 ID は \"V\" + 解析番号)\n"
    "  html   要約表、点数、レーダーチャート、評価とアドバイス、ソース行付きの指摘の 1 ページ\n"
    "  gcc    \"パス:行:1: warning: 内容 [veltro-N]\" (ファイル全体の指摘は 1 行目)。エディタや CI が読む形\n"
    "\n"
    "オプション:\n"
    "  --format text|json|sarif|html|gcc  出力の形式\n"
    "  -o, --output FILE       結果を FILE に書きます (既定: 標準出力)。一時ファイルに書いて\n"
    "                          書き終えてから置き換えます。入力や設定ファイルと同じファイルは\n"
    "                          何も読む前に拒否します\n"
    "  --ng-only               text で指摘の行だけを出力します\n"
    "  --settings FILE         設定ファイルを指定します\n"
    "  --items 1,7,62          設定に代えて、これらの解析番号だけを解析します\n"
    "  --limits FLL,CRL,LLL    関数の行数、コメント率、1 行の文字数の上限を変えます\n"
    "                          (空欄は設定のまま。例: --limits ,30,)\n"
    "  --exclude GLOB          GLOB に合うファイルとフォルダを除きます (何度でも指定可)。\n"
    "                          パス全体またはその途中のフォルダ以降に対して照合します\n"
    "                          (例: --exclude 'test_*.c' --exclude 'third_party')\n"
    "  -j, --jobs N            同時に動かす解析プロセスの数 (既定: CPU コア数)\n"
    "  --timeout SEC           1 ファイルの解析の制限時間 (秒、既定 60、0 で無制限)\n"
    "  --input-encoding auto|cp932|utf-8\n"
    "                          入力の文字コード。auto (既定) は BOM があればそれに従い、次に\n"
    "                          ASCII を NUL で埋めた並びから UTF-16/UTF-32 を見分けます。UTF-8\n"
    "                          として正しくないファイルは CP932、どちらとも読めるファイルは\n"
    "                          中身で決めます。CP932 以外は行番号を保ったまま Shift_JIS (CP932)\n"
    "                          に変換して解析します\n"
    "  --baseline FILE         FILE に記録済みの指摘を除き、新しい指摘だけを報告します\n"
    "  --write-baseline FILE   今回の指摘を FILE に記録します (抑止した指摘は除く)\n"
    "  --report-unmatched      何も抑止しなかった veltro-ignore コメントを標準エラーに出し、\n"
    "                          あれば終了コードを 1 にします\n"
    "  --changed-since REF     git の REF と異なる .c ファイルと、追跡されていない .c ファイル\n"
    "                          だけを解析します。変わった .c ファイルがなければ、そう知らせて\n"
    "                          終了コード 0 で終わります\n"
    "  --cache DIR             ファイルごとの結果をキャッシュします\n"
    "                          (既定: $XDG_CACHE_HOME/veltro、なければ ~/.cache/veltro)\n"
    "  --no-cache              キャッシュを使いません\n"
    "  --shard K/N             入力をパスで N 個に安定して分けた K 番目 (1 から) だけを解析します\n"
    "  --unmappable replace|error\n"
    "                          Shift_JIS (CP932) にない文字を「〓」に置き換えて解析し、その数と\n"
    "                          最初の位置を知らせます (replace、既定)。error ではそのファイルを\n"
    "                          エラーとします\n"
    "  -v, --verbose           ファイルごとに、みなした文字コードと使った設定ファイルを標準エラーに\n"
    "                          出します\n"
    "  -q, --quiet             端末での進捗表示を出しません\n"
    "  --stats                 解析後、ファイル数、時間、解析プロセスの最大メモリを標準エラーに出します\n"
    "  --version               版を表示します\n"
    "  -h, --help              この説明を表示します\n"
    "\n"
    "merge:\n"
    "  --shard で分けて --format json で出した結果を 1 つの報告にまとめます (ファイルはパス順)。\n"
    "  text は --ng-only の形です。終了コードは解析と同じ規則です。\n"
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
    "  1  いずれかのファイルに指摘があった (エラーはなかった)\n"
    "  2  使い方の誤り、解析する .c ファイルがない (--changed-since で変わったものがないときは 0)、\n"
    "     またはいずれかのファイルの解析エラー\n"
    "     (コピーや変換の失敗、一時フォルダーへの書き込みの失敗、解析の失敗、解析プロセスの\n"
    "     異常終了や時間切れ。理由は標準エラーと報告に出ます)\n"
    "  129, 130, 143  SIGHUP、SIGINT、SIGTERM で中断した\n";

namespace {

bool ParseInt(const QString& text, int32_t* value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

bool ParseItems(const QString& text, QList<int>* items)
{
    for (const QString& part : text.split(QLatin1Char(','))) {
        int32_t n;
        if (!ParseInt(part, &n))
            return false;
        if (!items->contains(n))
            items->append(n);
    }
    return !items->isEmpty();
}

} // namespace

bool ParseOptions(const QStringList& args, Options* options, QString* error, const QList<QByteArray>& raw)
{
    bool endOfOptions = false;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (endOfOptions || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            options->inputs.append(arg);
            options->inputBytes.append(i < raw.size() ? raw[i] : QFile::encodeName(arg));
            continue;
        }
        if (arg == QLatin1String("--")) {
            endOfOptions = true;
            continue;
        }
        QString value;
        bool inlineValue = false;
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            value = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
            arg = arg.left(arg.indexOf(QLatin1Char('=')));
            inlineValue = true;
        } else if ((arg.startsWith(QLatin1String("-j")) || arg.startsWith(QLatin1String("-o"))) && arg.size() > 2) {
            value = arg.mid(2);
            arg = arg.left(2);
            inlineValue = true;
        }
        auto flag = [&](bool* target) {
            if (inlineValue) {
                *error = QStringLiteral("%1 は値をとりません").arg(arg);
                return false;
            }
            *target = true;
            return true;
        };
        auto next = [&]() {
            if (inlineValue)
                return true;
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("%1 に値がありません").arg(arg);
                return false;
            }
            value = args[++i];
            return true;
        };
        auto bad = [&]() {
            *error = QStringLiteral("%1 の値が正しくありません: %2").arg(arg, value);
            return false;
        };

        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            if (!flag(&options->help))
                return false;
        } else if (arg == QLatin1String("--version")) {
            if (!flag(&options->version))
                return false;
        } else if (arg == QLatin1String("-q") || arg == QLatin1String("--quiet")) {
            if (!flag(&options->quiet))
                return false;
        } else if (arg == QLatin1String("--ng-only")) {
            if (!flag(&options->ngOnly))
                return false;
        } else if (arg == QLatin1String("--report-unmatched")) {
            if (!flag(&options->reportUnmatched))
                return false;
        } else if (arg == QLatin1String("--no-cache")) {
            if (!flag(&options->noCache))
                return false;
        } else if (arg == QLatin1String("-v") || arg == QLatin1String("--verbose")) {
            if (!flag(&options->verbose))
                return false;
        } else if (arg == QLatin1String("--baseline") || arg == QLatin1String("--write-baseline") ||
                   arg == QLatin1String("--changed-since") || arg == QLatin1String("--cache")) {
            if (!next())
                return false;
            if (value.isEmpty())
                return bad();
            (arg == QLatin1String("--baseline")         ? options->baseline
             : arg == QLatin1String("--write-baseline") ? options->writeBaseline
             : arg == QLatin1String("--changed-since")  ? options->changedSince
                                                        : options->cacheDir) = value;
        } else if (arg == QLatin1String("--shard")) {
            if (!next())
                return false;
            const QStringList parts = value.split(QLatin1Char('/'));
            int32_t k = 0, n = 0;
            if (parts.size() != 2 || !ParseInt(parts[0], &k) || !ParseInt(parts[1], &n) || n < 1 || k < 1 || k > n)
                return bad();
            options->shardIndex = k;
            options->shardCount = n;
        } else if (arg == QLatin1String("--unmappable")) {
            if (!next())
                return false;
            if (value != QLatin1String("replace") && value != QLatin1String("error"))
                return bad();
            options->strictUnmappable = value == QLatin1String("error");
        } else if (arg == QLatin1String("--stats")) {
            if (!flag(&options->stats))
                return false;
        } else if (arg == QLatin1String("--format")) {
            if (!next())
                return false;
            if (value == QLatin1String("text"))
                options->format = OutputFormat::Text;
            else if (value == QLatin1String("json"))
                options->format = OutputFormat::Json;
            else if (value == QLatin1String("sarif"))
                options->format = OutputFormat::Sarif;
            else if (value == QLatin1String("html"))
                options->format = OutputFormat::Html;
            else if (value == QLatin1String("gcc"))
                options->format = OutputFormat::Gcc;
            else
                return bad();
        } else if (arg == QLatin1String("-o") || arg == QLatin1String("--output")) {
            if (!next())
                return false;
            if (value.isEmpty())
                return bad();
            options->output = value;
        } else if (arg == QLatin1String("--settings")) {
            if (!next())
                return false;
            if (value.isEmpty())
                return bad();
            options->settingsFile = value;
        } else if (arg == QLatin1String("--items")) {
            if (!next())
                return false;
            options->items.clear();
            if (!ParseItems(value, &options->items))
                return bad();
            options->haveItems = true;
        } else if (arg == QLatin1String("--limits")) {
            if (!next())
                return false;
            const QStringList parts = value.split(QLatin1Char(','));
            if (parts.size() != 3)
                return bad();
            for (int k = 0; k < 3; ++k) {
                if (parts[k].trimmed().isEmpty())
                    continue;
                if (!ParseInt(parts[k], &options->limits[k]))
                    return bad();
                options->limitGiven[k] = true;
            }
        } else if (arg == QLatin1String("--exclude")) {
            if (!next())
                return false;
            if (value.isEmpty())
                return bad();
            options->excludes.append(value);
        } else if (arg == QLatin1String("-j") || arg == QLatin1String("--jobs")) {
            if (!next())
                return false;
            int32_t jobs;
            if (!ParseInt(value, &jobs) || jobs < 1 || jobs > 256)
                return bad();
            options->jobs = jobs;
        } else if (arg == QLatin1String("--timeout")) {
            if (!next())
                return false;
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            if (!ok || !(seconds >= 0) || seconds > 86400)
                return bad();
            options->timeoutSeconds = seconds;
        } else if (arg == QLatin1String("--input-encoding")) {
            if (!next())
                return false;
            const QString v = value.toLower();
            if (v == QLatin1String("auto"))
                options->encoding = InputEncoding::Auto;
            else if (v == QLatin1String("cp932") || v == QLatin1String("shift_jis") || v == QLatin1String("sjis"))
                options->encoding = InputEncoding::Cp932;
            else if (v == QLatin1String("utf-8") || v == QLatin1String("utf8"))
                options->encoding = InputEncoding::Utf8;
            else
                return bad();
        } else {
            *error = QStringLiteral("不明なオプションです: %1").arg(args[i]);
            return false;
        }
    }
    // Changed files are looked for under the current folder unless folders are named.
    if (!options->changedSince.isEmpty() && options->inputs.isEmpty()) {
        options->inputs.append(QStringLiteral("."));
        options->inputBytes.append(QByteArray("."));
    }
    if (!options->help && !options->version && options->inputs.isEmpty()) {
        *error = QStringLiteral("解析するファイルまたはフォルダを指定してください");
        return false;
    }
    if (options->ngOnly && options->format != OutputFormat::Text) {
        *error = QStringLiteral("--ng-only は --format text でだけ使えます");
        return false;
    }
    return true;
}

bool CheckOverrides(const Options& options, QString* error)
{
    for (int item : options.items) {
        if (std::find(std::begin(ItemOrder), std::end(ItemOrder), item) == std::end(ItemOrder)) {
            *error = QStringLiteral("--items: 解析番号 %1 はありません").arg(item);
            return false;
        }
    }
    // The settings dialog's bounds: a limit it would refuse is refused here too.
    const QString lines = options.limitGiven[0] ? QString::number(options.limits[0]) : QStringLiteral("30");
    const QString length = options.limitGiven[2] ? QString::number(options.limits[2]) : QStringLiteral("1");
    const QString check = CheckLimitTexts(lines, length);
    if (!check.isEmpty()) {
        *error = QStringLiteral("--limits: ") + check;
        return false;
    }
    if (options.limitGiven[2] && options.limits[2] < 1) {
        *error = QStringLiteral("--limits: 1行の文字数は 1 以上にしてください。");
        return false;
    }
    if (options.limitGiven[1] && (options.limits[1] < 0 || options.limits[1] > 100)) {
        *error = QStringLiteral("--limits: コメント率は 0 から 100 にしてください。");
        return false;
    }
    return true;
}
