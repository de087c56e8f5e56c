// The built veltro-lsp as an editor runs it: a subprocess spoken to over its standard streams.
#ifndef VELTRO_TESTS_LSP_CLIENT_H
#define VELTRO_TESTS_LSP_CLIENT_H

#include "framing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <functional>

using nlohmann::json;

class LspClient {
public:
    // TMPDIR is the test's own, so what the analyses leave behind can be checked.
    LspClient(const QString& program, const QStringList& args, const QString& tmp, const QString& configHome = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        if (!configHome.isEmpty())
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        process_.setProcessEnvironment(env);
        process_.start(program, args);
        EXPECT_TRUE(process_.waitForStarted());
    }
    ~LspClient()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    void SendRaw(const std::string& bytes) { process_.write(bytes.data(), static_cast<qint64>(bytes.size())); }
    void Send(const json& message) { SendRaw(Frame(message.dump())); }
    void Notify(const std::string& method, const json& params)
    {
        Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }

    // The next message that satisfies `wanted`, skipping others; null when none came in time.
    json WaitFor(const std::function<bool(const json&)>& wanted, int limitMs = 60000)
    {
        QDeadlineTimer deadline(limitMs);
        while (true) {
            FramedMessage message;
            while (reader_.Next(&message)) {
                EXPECT_TRUE(message.ok);
                json value = json::parse(message.body, nullptr, false);
                EXPECT_FALSE(value.is_discarded()) << message.body;
                received_.push_back(value);
                if (wanted(value))
                    return value;
            }
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return json();
            process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
            const QByteArray bytes = process_.readAllStandardOutput();
            reader_.Append(bytes.constData(), static_cast<size_t>(bytes.size()));
        }
    }
    // Sends a request; its answer comes with Response(id).
    void Request(int id, const std::string& method, const json& params)
    {
        Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    }
    json Response(int id)
    {
        return WaitFor([id](const json& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); });
    }
    // Diagnostics of `uri` for exactly `version`.
    json Diagnostics(const std::string& uri, int64_t version)
    {
        const json m = WaitFor([&](const json& m) {
            return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri &&
                   m["params"].value("version", int64_t{-1}) == version;
        });
        return m.is_null() ? json() : m["params"]["diagnostics"];
    }

    void Initialize(const json& params = {{"capabilities", json::object()}})
    {
        Send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", params}});
        ASSERT_TRUE(Response(1).contains("result"));
        Notify("initialized", json::object());
    }
    // shutdown, exit; the exit code.
    int Finish()
    {
        Send({{"jsonrpc", "2.0"}, {"id", 99}, {"method", "shutdown"}});
        EXPECT_TRUE(Response(99).contains("result"));
        Notify("exit", json::object());
        EXPECT_TRUE(process_.waitForFinished(60000));
        return process_.exitCode();
    }

    QProcess& Process() { return process_; }
    const std::vector<json>& Received() const { return received_; }

private:
    QProcess process_;
    MessageReader reader_;
    std::vector<json> received_;
};

#endif
