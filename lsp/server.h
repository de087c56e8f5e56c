// The protocol's side of the language server: requests and notifications in, responses and
// diagnostics out, and the analyses that open documents are waiting for. The process's loop
// (main.cpp) feeds it messages, the time and its jobs' pipes.
#ifndef VELTRO_LSP_SERVER_H
#define VELTRO_LSP_SERVER_H

#include "analysis.h"
#include "document_rules.h"
#include "framing.h"
#include "pause.h"

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct ServerSettings {
    QString helpPage;  // file URI of the help page
    int delayMs = -1;  // the pause in typing before an edit is analysed; -1: adapted (pause.h)
    int maxJobs = 1;   // analyses at once
    WorkerSettings workers;
    // The settings, suppressions and baseline as the runner applies them; without it every
    // document takes workers.request as it stands.
    std::shared_ptr<DocumentRules> rules;
    QHash<int, QString> helpSections;  // the help page's section of each item, as Markdown
};

class Server {
public:
    // `send` writes one message body (the caller frames it).
    Server(const ServerSettings& settings, std::function<void(const std::string&)> send);
    ~Server();

    void Receive(const FramedMessage& message, double now);

    // Starts the analyses that are due; the milliseconds until the next one falls due (-1: none).
    int StartDue(double now);
    // The pipes of running analyses, and what to do when one of them is readable.
    std::vector<int> JobFds() const;
    void JobReadable(int fd);

    bool Exited() const { return exited_; }
    int ExitCode() const { return shutdown_ ? 0 : 1; }

private:
    struct Document {
        std::string text;
        int64_t version = 0;
        double due = -1;  // when to analyse; -1: nothing waiting
        std::unique_ptr<AnalysisJob> job;
        int64_t jobVersion = 0;
        TypingPause pause;
        nlohmann::json published = nlohmann::json::array();  // the last diagnostics sent
        std::string publishedText;                           // the text they were made for
        std::string jobText;
        std::vector<nlohmann::json> pulls;  // diagnostic requests waiting for the analysis
    };

    void Request(const nlohmann::json& id, const std::string& method, const nlohmann::json& params);
    void Initialize(const nlohmann::json& id, const nlohmann::json& params);
    void Pull(const nlohmann::json& id, const nlohmann::json& params);
    void WatchedFilesChanged(const nlohmann::json& params, double now);
    void Notification(const std::string& method, const nlohmann::json& params, double now);
    void Respond(const nlohmann::json& id, const nlohmann::json& result);
    void RespondError(const nlohmann::json& id, int code, const std::string& message);
    void Publish(const std::string& uri, const nlohmann::json& diagnostics, const int64_t* version);
    void Change(const std::string& uri, double due);
    void Close(const std::string& uri);
    void Start(const std::string& uri, Document& document);
    // Publishes the diagnostics of the text analysed and answers the pulls waiting for them.
    void Deliver(const std::string& uri, Document& document, nlohmann::json diagnostics, int64_t version);
    void Finish(const std::string& uri, Document& document, bool exited);
    int Running() const;

    ServerSettings settings_;
    std::function<void(const std::string&)> send_;
    WorkerPool pool_;
    std::map<std::string, Document> documents_;
    std::vector<std::unique_ptr<AnalysisJob>> dropped_;  // cancelled, still ending
    int nextRequest_ = 1;                                // ids of the server's own requests
    bool watchFiles_ = false;                            // the client registers file watchers on request
    bool initialized_ = false;
    bool shutdown_ = false;
    bool exited_ = false;
};

#endif
