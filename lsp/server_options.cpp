#include "server_options.h"

#include "option_table.h"
#include "workers.h"

namespace {

// An empty value leaves the settings to be found as veltro-check finds them.
bool SetSettingsFile(const QString& value, ServerOptions* options)
{
    options->settingsFile = value;
    return true;
}

bool SetTimeout(const QString& value, ServerOptions* options)
{
    return ParseTimeoutSeconds(value, &options->server.workers.timeoutSeconds);
}

bool SetDelay(const QString& value, ServerOptions* options)
{
    bool ok = false;
    const int delayMs = value.toInt(&ok);
    if (!ok || delayMs < 0)
        return false;
    options->server.delayMs = delayMs;
    return true;
}

// In the order --help lists them.
const OptionRow<ServerOptions> kServerOptionRows[] = {
    {"--settings", nullptr, nullptr, nullptr, SetSettingsFile,
     "  --settings FILE   設定ファイル (既定: veltro-check と同じ順に探します)\n"},
    {"--timeout", nullptr, nullptr, nullptr, SetTimeout,
     "  --timeout SEC     1 ファイルの解析の制限時間 (既定: 60、0 で無制限)\n"},
    {"--delay", nullptr, nullptr, nullptr, SetDelay,
     "  --delay MS        入力が止まってから解析するまでの時間 (既定: 入力の速さと解析時間から自動)\n"},
    {"--stdio", nullptr, &ServerOptions::stdio, nullptr, nullptr,
     "  --stdio           標準入出力を使います (既定。クライアントとの互換のため)\n"},
    {"--version", nullptr, &ServerOptions::version, nullptr, nullptr, "  --version         版を表示します\n"},
    {"--help", "-h", &ServerOptions::help, nullptr, nullptr, "  -h, --help        この説明を表示します\n"},
};

}  // namespace

ServerOptions::ServerOptions()
{
    server.workers.timeoutSeconds = kDefaultTimeoutSeconds;
}

bool ParseServerOptions(const QStringList& args, ServerOptions* options, QString* error)
{
    const auto noOperands = [](int) { return false; };
    OptionError wrong;
    if (ParseOptionRows(kServerOptionRows, args, options, noOperands, &wrong))
        return true;
    // A value that is missing or wrong is told by its option's name, anything else as given.
    const bool byName = wrong.problem == OptionProblem::MissingValue || wrong.problem == OptionProblem::BadValue;
    *error = QStringLiteral("オプションが正しくありません: ") + (byName ? wrong.name : wrong.arg);
    return false;
}

QByteArray ServerUsageText()
{
    return QByteArray("使い方: veltro-lsp [オプション]\n"
                      "標準入出力で Language Server Protocol を話し、開いている C ファイルの指摘を返します。\n") +
           OptionHelp(kServerOptionRows);
}
