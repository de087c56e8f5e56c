// What the runner layers over a file, applied to a document the editor holds: the settings for
// its path (--settings, else the veltro.ini that applies, else the user's copy or the installed
// defaults), the suppressions in its text and the baseline the client names. The runner's own
// code decides each of them, so the editor shows what CI reports.
#ifndef VELTRO_LSP_DOCUMENT_RULES_H
#define VELTRO_LSP_DOCUMENT_RULES_H

#include "baseline.h"
#include "layout.h"
#include "project_settings.h"
#include "settings.h"
#include "worker_outcome.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

// The settings one document is analysed with.
struct DocumentSetup {
    QString error;  // why no settings apply (a veltro.ini that may not be read or loaded)
    std::shared_ptr<const Settings> settings;
};

class DocumentRules {
public:
    // `explicitSettings`: --settings, which every document takes; empty: looked up per path.
    DocumentRules(const Layout& placed, const QString& explicitSettings);

    // Loads the settings every document without a veltro.ini takes; false with *error set.
    bool Start(QString* error);
    // The settings for a document's file (absolute; empty for a document without one).
    DocumentSetup For(const QString& path);
    // A veltro.ini changed, came or went: each is looked up and read again.
    void Forget();

    // Reads the baseline the client named (relative to `folder`); false with *error set, and
    // no baseline in force then.
    bool UseBaseline(const QString& file, const QString& folder, QString* error);
    const QString& BaselineFile() const { return baselineFile_; }
    const Baseline* baseline() const { return baseline_.get(); }

    // The item's display name in the settings of `path`.
    QString ItemName(const QString& path, int item);

private:
    // --settings when given, else the veltro.ini `projectFile` over the layout's own, else those.
    std::shared_ptr<const Settings> Load(const QString& projectFile, QString* error);

    Layout placed_;
    QString explicit_;
    std::shared_ptr<const Settings> default_;
    ProjectSettings project_;
    QHash<QString, std::shared_ptr<const Settings>> loaded_;  // by veltro.ini
    QString baselineFile_;
    std::unique_ptr<Baseline> baseline_;
};

// What a document's diagnostics are made from besides the worker's outcome.
struct DocumentFacts {
    std::string text;      // the editor's text (UTF-8)
    QByteArray analysed;   // the copy the worker analysed (CP932)
    QString path;          // the document's file; empty when it has none
    QString helpPage;      // file URI of the help page
    QStringList notices;   // about the whole text, on its first line
    int replacedLine = 0;  // where the first character that became 〓 is, with its notice
    QString replacedNotice;
    const Baseline* baseline = nullptr;
};

// The findings the runner would report for the document (suppressed and baselined ones left
// out) as warnings; a suppression that covers nothing as a hint on its line; notices about
// the text (〓, a NUL, a begin without its end) as information on their lines. An analysis
// that failed gives the one error saying why.
nlohmann::json DocumentDiagnostics(const WorkerOutcome& outcome, const DocumentFacts& facts);
// The analysed copy's lines (CP932) as text, as the runner's SourceLines reads them, decoded in one go.
QStringList CopyLines(const QByteArray& copy);

#endif
