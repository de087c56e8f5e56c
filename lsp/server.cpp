#include "server.h"

#include "findings.h"
#include "text_encoding.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <poll.h>

namespace {

using nlohmann::json;

// JSON-RPC's and the protocol's error codes.
enum ErrorCode {
    kParseError = -32700,
    kInvalidRequest = -32600,
    kMethodNotFound = -32601,
    kInvalidParams = -32602,
    kServerNotInitialized = -32002
};

enum TextDocumentSyncKind { kFullSync = 1 };

// The copy keeps the document's name, which the result file shows.
QString CopyName(const std::string& uri)
{
    const QString name = QUrl(QString::fromStdString(uri)).fileName();
    return name.isEmpty() || name.startsWith(QLatin1Char('.')) ? QStringLiteral("source.c") : name;
}

// A document's version; a client may leave it out or send null.
int64_t VersionOf(const json& document, int64_t otherwise)
{
    const auto found = document.find("version");
    return found != document.end() && found->is_number_integer() ? found->get<int64_t>() : otherwise;
}

}  // namespace

Server::Server(const ServerSettings& settings, std::function<void(const std::string&)> send)
    : settings_(settings),
      send_(std::move(send)),
      pool_(settings.workers)
{
}

Server::~Server()
{
    // Every job ends with the server; their folders go with them.
    auto stop = [](AnalysisJob& job) {
        CancelAnalysis(&job);
        bool exited;
        while (!ReadAnalysis(&job, &exited)) {
            pollfd end{job.fd, POLLIN, 0};  // the pipe does not block: wait here
            poll(&end, 1, -1);
        }
    };
    for (auto& [uri, document] : documents_)
        if (document.job)
            stop(*document.job);
    for (auto& job : dropped_)
        stop(*job);
}

void Server::Receive(const FramedMessage& message, double now)
{
    if (!message.ok) {
        RespondError(nullptr, kParseError, message.body);
        return;
    }
    const json value = json::parse(message.body, nullptr, false);
    if (value.is_discarded()) {
        RespondError(nullptr, kParseError, "the message is not JSON");
        return;
    }
    const bool hasId = value.is_object() && value.contains("id");
    if (!value.is_object() || !value.contains("method") || !value["method"].is_string()) {
        // A client's answer to a request of ours: the server sends none, so there is nothing to match.
        if (hasId && (value.contains("result") || value.contains("error")))
            return;
        RespondError(hasId ? value["id"] : json(nullptr), kInvalidRequest, "not a request or notification");
        return;
    }
    const std::string method = value["method"];
    const json params = value.contains("params") ? value["params"] : json::object();
    try {
        if (hasId)
            Request(value["id"], method);
        else
            Notification(method, params, now);
    } catch (const json::exception& error) {
        if (hasId)
            RespondError(value["id"], kInvalidParams, error.what());
    }
}

void Server::Request(const json& id, const std::string& method)
{
    if (method == "initialize") {
        if (initialized_)
            return RespondError(id, kInvalidRequest, "initialize was sent already");
        initialized_ = true;
        const json sync = {{"openClose", true}, {"change", kFullSync}, {"save", {{"includeText", true}}}};
        Respond(id, {{"capabilities", {{"positionEncoding", "utf-16"}, {"textDocumentSync", sync}}},
                     {"serverInfo", {{"name", "veltro-lsp"}, {"version", VELTRO_VERSION}}}});
        return;
    }
    if (!initialized_)
        return RespondError(id, kServerNotInitialized, "initialize first");
    if (shutdown_)
        return RespondError(id, kInvalidRequest, "the server is shutting down");
    if (method == "shutdown") {
        shutdown_ = true;
        for (auto& [uri, document] : documents_) {
            document.due = -1;
            if (document.job) {
                CancelAnalysis(document.job.get());
                dropped_.push_back(std::move(document.job));
            }
        }
        Respond(id, nullptr);
        return;
    }
    RespondError(id, kMethodNotFound, "unknown method " + method);
}

void Server::Notification(const std::string& method, const json& params, double now)
{
    if (method == "exit") {
        exited_ = true;
        return;
    }
    if (!initialized_ || shutdown_)
        return;
    if (method == "initialized")
        pool_.Warm(settings_.maxJobs);  // ready before the first document opens
    if (method == "textDocument/didOpen") {
        const json& item = params.at("textDocument");
        const std::string uri = item.at("uri");
        std::string text = item.at("text");
        Document& document = documents_[uri];
        document.text = std::move(text);
        document.version = VersionOf(item, 0);
        Change(uri, now);
    } else if (method == "textDocument/didChange") {
        const std::string uri = params.at("textDocument").at("uri");
        auto found = documents_.find(uri);
        if (found == documents_.end())
            return;
        const int64_t version = VersionOf(params.at("textDocument"), found->second.version);
        // Full sync: the last change without a range is the whole text.
        for (const json& change : params.at("contentChanges"))
            if (!change.contains("range"))
                found->second.text = change.at("text");
        found->second.version = version;
        found->second.pause.Edited(now);
        Change(uri, now + found->second.pause.Seconds(settings_.delayMs));
    } else if (method == "textDocument/didSave") {
        const std::string uri = params.at("textDocument").at("uri");
        auto found = documents_.find(uri);
        if (found == documents_.end())
            return;
        if (params.contains("text"))
            found->second.text = params["text"];
        Change(uri, now);
    } else if (method == "textDocument/didClose") {
        Close(params.at("textDocument").at("uri"));
    }
}

// The document's text is new: an analysis of an older text is dropped, the new one waits until `due`.
void Server::Change(const std::string& uri, double due)
{
    Document& document = documents_[uri];
    if (document.job) {
        CancelAnalysis(document.job.get());
        dropped_.push_back(std::move(document.job));
    }
    document.due = due;
}

void Server::Close(const std::string& uri)
{
    auto found = documents_.find(uri);
    if (found == documents_.end())
        return;
    if (found->second.job) {
        CancelAnalysis(found->second.job.get());
        dropped_.push_back(std::move(found->second.job));
    }
    documents_.erase(found);
    Publish(uri, json::array(), nullptr);
}

int Server::Running() const
{
    return static_cast<int>(std::count_if(documents_.begin(), documents_.end(),
                                          [](const auto& entry) { return entry.second.job != nullptr; }));
}

int Server::StartDue(double now)
{
    double next = -1;
    for (auto& [uri, document] : documents_) {
        if (document.due < 0)
            continue;
        if (document.due > now) {
            next = next < 0 ? document.due : std::min(next, document.due);
            continue;
        }
        if (!document.job && Running() < settings_.maxJobs)
            Start(uri, document);
    }
    const int limitMs = pool_.EnforceTimeLimit(now);
    const int dueMs = next < 0 ? -1 : static_cast<int>(std::ceil((next - now) * 1000));
    return dueMs < 0 || limitMs < 0 ? std::max(dueMs, limitMs) : std::min(dueMs, limitMs);
}

void Server::Start(const std::string& uri, Document& document)
{
    document.due = -1;
    document.jobVersion = document.version;
    const QString helpPage = settings_.helpPage;
    const std::string text = document.text;
    QStringList notices;
    const QByteArray bytes = AnalysisBytes(text, &notices);
    auto describe = [text, helpPage, notices](const WorkerOutcome& outcome) {
        return WithNotices(DiagnosticsFor(outcome, text, helpPage), notices, text);
    };
    document.job = std::make_unique<AnalysisJob>();
    WorkerOutcome failed;
    failed.state = StartAnalysis(&pool_, CopyName(uri), bytes, describe, document.job.get());
    if (failed.state != FileState::Analysed) {
        document.job.reset();
        Publish(uri, WithNotices(DiagnosticsFor(failed, text, helpPage), notices, text), &document.version);
    }
}

std::vector<int> Server::JobFds() const
{
    std::vector<int> fds;
    for (const auto& [uri, document] : documents_)
        if (document.job)
            fds.push_back(document.job->fd);
    for (const auto& job : dropped_)
        fds.push_back(job->fd);
    return fds;
}

void Server::JobReadable(int fd)
{
    bool exited;
    for (auto& [uri, document] : documents_) {
        if (document.job && document.job->fd == fd) {
            if (ReadAnalysis(document.job.get(), &exited))
                Finish(uri, document, exited);
            return;
        }
    }
    for (auto job = dropped_.begin(); job != dropped_.end(); ++job) {
        if ((*job)->fd == fd) {
            if (ReadAnalysis(job->get(), &exited))
                dropped_.erase(job);
            return;
        }
    }
}

void Server::Finish(const std::string& uri, Document& document, bool exited)
{
    const std::unique_ptr<AnalysisJob> job = std::move(document.job);
    document.pause.Analysed(job->seconds);
    json diagnostics = exited ? std::move(job->answer) : json();
    // A job that ended without an answer says nothing usable.
    if (!diagnostics.is_array())
        diagnostics = DiagnosticsFor(WorkerOutcome{}, document.text, settings_.helpPage);
    Publish(uri, std::move(diagnostics), &document.jobVersion);
}

void Server::Publish(const std::string& uri, json diagnostics, const int64_t* version)
{
    json message = {{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}};
    json& params = message["params"] = {{"uri", uri}};
    if (version)
        params["version"] = *version;
    params["diagnostics"] = std::move(diagnostics);
    send_(message.dump());
}

void Server::Respond(const json& id, const json& result)
{
    send_(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}.dump());
}

void Server::RespondError(const json& id, int code, const std::string& message)
{
    send_(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}.dump());
}
