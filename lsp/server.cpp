#include "server.h"

#include "findings.h"
#include "next_steps.h"
#include "severity.h"
#include "text_encoding.h"
#include "text_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cmath>
#include <poll.h>
#include <utility>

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

enum TextDocumentSyncKind { kIncrementalSync = 2 };

// The copy keeps the document's name, which the result file shows, when that is a plain name
// the temporary folder can hold; any other URI still gets its analysis.
QString CopyName(const std::string& uri)
{
    const QString name = QUrl(QString::fromStdString(uri)).fileName();
    const bool plain = !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
                       !name.contains(QChar()) && QFile::encodeName(name).size() <= 200;
    return plain ? name : QStringLiteral("source.c");
}

// The document's file, for the settings and the baseline; empty for a document without one.
QString PathOf(const std::string& uri)
{
    const QUrl url(QString::fromStdString(uri));
    return url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
}

// A member of an object, or null when `value` is none or no object or lacks it.
const json* Member(const json* value, const char* key)
{
    if (!value || !value->is_object())
        return nullptr;
    const auto found = value->find(key);
    return found == value->end() ? nullptr : &*found;
}

// A document's version; a client may leave it out or send null.
int64_t VersionOf(const json& document, int64_t otherwise)
{
    const auto found = document.find("version");
    return found != document.end() && found->is_number_integer() ? found->get<int64_t>() : otherwise;
}

// A position's line: an LSP uinteger within int (2^40 + 3 was once read as line 3); -1 for
// anything else.
int LineOf(const json& position)
{
    const json& line = position.at("line");
    if (!line.is_number_integer() || line.get<int64_t>() < 0 || line.get<int64_t>() > INT_MAX)
        return -1;
    return static_cast<int>(line.get<int64_t>());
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
    // Every job ends with the server, and every ready worker; their folders go with them.
    pool_.Warm(0);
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
            Request(value["id"], method, params);
        else
            Notification(method, params, now);
    } catch (const json::exception& error) {
        if (hasId)
            RespondError(value["id"], kInvalidParams, error.what());
    }
}

void Server::Request(const json& id, const std::string& method, const json& params)
{
    if (method == "initialize") {
        if (initialized_)
            return RespondError(id, kInvalidRequest, "initialize was sent already");
        Initialize(id, params);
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
        for (auto& [uri, document] : documents_)
            for (const json& pull : std::exchange(document.pulls, {}))
                Respond(pull, {{"kind", "full"}, {"items", document.published}});
        Respond(id, nullptr);
        return;
    }
    if (method == "textDocument/diagnostic")
        return Pull(id, params);
    if (method == "textDocument/hover" || method == "textDocument/codeAction") {
        const std::string uri = params.at("textDocument").at("uri");
        auto found = documents_.find(uri);
        // Only what was found in the text the editor holds now: older lines may have moved.
        const bool current = found != documents_.end() && found->second.publishedText == found->second.text;
        if (method == "textDocument/hover") {
            const int line = LineOf(params.at("position"));
            if (line < 0)
                return RespondError(id, kInvalidParams, "position.line is not a line number");
            if (!current)
                return Respond(id, nullptr);
            const QString path = PathOf(uri);
            const auto name = [&](int item) {
                return settings_.rules ? settings_.rules->ItemName(path, item) : QString();
            };
            return Respond(id,
                           HoverAt(found->second.published, found->second.text, line, name, settings_.helpSections));
        }
        const json& range = params.at("range");
        const int first = LineOf(range.at("start")), last = LineOf(range.at("end"));
        if (first < 0 || last < 0)
            return RespondError(id, kInvalidParams, "range is not made of line numbers");
        if (!current)
            return Respond(id, json::array());
        return Respond(id, SuppressionActions(uri, found->second.text, found->second.published, first, last));
    }
    RespondError(id, kMethodNotFound, "unknown method " + method);
}

void Server::Initialize(const json& id, const json& params)
{
    initialized_ = true;
    const json* watched = Member(Member(Member(&params, "capabilities"), "workspace"), "didChangeWatchedFiles");
    const json* dynamic = Member(watched, "dynamicRegistration");
    watchFiles_ = dynamic && dynamic->is_boolean() && dynamic->get<bool>();
    // A baseline named by the client is read as the runner reads --baseline, relative to the
    // workspace's root (else the server's current folder).
    const json* baseline = Member(Member(&params, "initializationOptions"), "baseline");
    if (settings_.rules && baseline && baseline->is_string()) {
        QString root = QDir::currentPath();
        const json* rootUri = Member(&params, "rootUri");
        if (rootUri && rootUri->is_string() && !PathOf(rootUri->get<std::string>()).isEmpty())
            root = PathOf(rootUri->get<std::string>());
        QString error;
        if (!settings_.rules->UseBaseline(QString::fromStdString(baseline->get<std::string>()), root, &error))
            send_(json{{"jsonrpc", "2.0"},
                       {"method", "window/showMessage"},
                       {"params", {{"type", 1}, {"message", error.toStdString()}}}}
                      .dump());
    }
    const json sync = {{"openClose", true}, {"change", kIncrementalSync}, {"save", {{"includeText", true}}}};
    const json serverCapabilities = {
        {"positionEncoding", "utf-16"},
        {"textDocumentSync", sync},
        {"hoverProvider", true},
        {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
        {"diagnosticProvider", {{"interFileDependencies", false}, {"workspaceDiagnostics", false}}}};
    Respond(id, {{"capabilities", serverCapabilities},
                 {"serverInfo", {{"name", "veltro-lsp"}, {"version", VELTRO_VERSION}}}});
}

// Pull diagnostics: the last ones published, or those of the analysis under way when it ends.
void Server::Pull(const json& id, const json& params)
{
    const std::string uri = params.at("textDocument").at("uri");
    auto found = documents_.find(uri);
    if (found == documents_.end())
        return Respond(id, {{"kind", "full"}, {"items", json::array()}});
    Document& document = found->second;
    if (document.due >= 0 || document.job || document.publishedText != document.text) {
        document.pulls.push_back(id);
        return;
    }
    Respond(id, {{"kind", "full"}, {"items", document.published}});
}

// A veltro.ini (or the baseline) changed: every open document is analysed again with what now applies.
void Server::WatchedFilesChanged(const json& params, double now)
{
    bool settings = false;
    bool baseline = false;
    for (const json& change : params.at("changes")) {
        const QString path = PathOf(change.at("uri"));
        settings = settings || QFileInfo(path).fileName() == QLatin1String("veltro.ini");
        baseline = baseline || (settings_.rules && !path.isEmpty() && path == settings_.rules->BaselineFile());
    }
    if (!settings_.rules || (!settings && !baseline))
        return;
    if (settings)
        settings_.rules->Forget();
    if (baseline) {
        QString error;
        settings_.rules->UseBaseline(settings_.rules->BaselineFile(), QString(), &error);
    }
    std::vector<std::string> open;
    for (const auto& [uri, document] : documents_)
        open.push_back(uri);
    for (const std::string& uri : open)
        Change(uri, now);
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
    if (method == "initialized" && watchFiles_) {
        // Settings that travel with the tree: their changes are the client's to watch.
        const json watcher = {{"globPattern", "**/veltro.ini"}};
        const json registration = {{"id", "veltro-ini"},
                                   {"method", "workspace/didChangeWatchedFiles"},
                                   {"registerOptions", {{"watchers", {watcher}}}}};
        send_(json{{"jsonrpc", "2.0"},
                   {"id", "veltro-" + std::to_string(nextRequest_++)},
                   {"method", "client/registerCapability"},
                   {"params", {{"registrations", {registration}}}}}
                  .dump());
    } else if (method == "workspace/didChangeWatchedFiles") {
        WatchedFilesChanged(params, now);
    } else if (method == "textDocument/didOpen") {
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
        // Each change applies to the text the one before it left.
        for (const json& change : params.at("contentChanges"))
            ApplyChange(&found->second.text, change);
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
    for (const json& pull : found->second.pulls)
        Respond(pull, {{"kind", "full"}, {"items", json::array()}});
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
    document.jobText = document.text;
    DocumentFacts facts;
    facts.text = document.text;
    facts.path = PathOf(uri);
    facts.helpPage = settings_.helpPage;
    SourceCopy made;
    facts.analysed = AnalysisBytes(facts.text, &facts.notices, &made);
    facts.replacedNotice = ReplacedNotice(made);
    facts.replacedLine = made.replacedLine;
    AnalysisRequest request = settings_.workers.request;
    if (settings_.rules) {
        const DocumentSetup setup = settings_.rules->For(facts.path);
        if (!setup.settings) {
            // The runner leaves such a file out with the reason; so does the editor.
            json refused = WithNotices(json::array(), {}, facts.text);
            refused.push_back({{"range", LineRange(0, LineLengths(facts.text))},
                               {"severity", kError},
                               {"source", "veltro"},
                               {"message", setup.error.toStdString()}});
            Deliver(uri, document, std::move(refused), document.version);
            return;
        }
        request = setup.settings->Request;
        facts.baseline = settings_.rules->baseline();
    }
    auto describe = [facts](const WorkerOutcome& outcome) { return DocumentDiagnostics(outcome, facts); };
    document.job = std::make_unique<AnalysisJob>();
    WorkerOutcome failed;
    failed.state = StartAnalysis(&pool_, CopyName(uri), request, facts.analysed, describe, document.job.get());
    if (failed.state != FileState::Analysed) {
        failed.error = document.job->error;
        document.job.reset();
        Deliver(uri, document, DocumentDiagnostics(failed, facts), document.version);
    }
}

void Server::Deliver(const std::string& uri, Document& document, json diagnostics, int64_t version)
{
    // Thousands of diagnostics are kept, not copied; the ones they replace go once these are sent.
    const json replaced = std::exchange(document.published, std::move(diagnostics));
    document.publishedText = document.jobText;
    Publish(uri, document.published, &version);
    // A pull waits for the analysis of the text it was asked about.
    if (document.due < 0 && !document.job && document.publishedText == document.text)
        for (const json& pull : std::exchange(document.pulls, {}))
            Respond(pull, {{"kind", "full"}, {"items", document.published}});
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
        diagnostics = DiagnosticsFor(WorkerOutcome{}, document.jobText, settings_.helpPage);
    Deliver(uri, document, std::move(diagnostics), document.jobVersion);
}

void Server::Publish(const std::string& uri, const json& diagnostics, const int64_t* version)
{
    // Written around the diagnostics rather than a copy of them, as dump() orders the members.
    std::string message = R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":)";
    message += diagnostics.dump();
    message += R"(,"uri":)" + json(uri).dump();
    if (version)
        message += R"(,"version":)" + std::to_string(*version);
    message += "}}";
    send_(message);
}

void Server::Respond(const json& id, const json& result)
{
    send_(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}.dump());
}

void Server::RespondError(const json& id, int code, const std::string& message)
{
    send_(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}.dump());
}
