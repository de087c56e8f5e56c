#include "document_rules.h"

#include "finding_list.h"
#include "findings.h"
#include "inifile.h"
#include "report.h"
#include "settings_file.h"
#include "severity.h"
#include "sjis.h"
#include "source_text.h"
#include "suppress.h"

#include <QDir>
#include <QFileInfo>

using nlohmann::json;

namespace {

enum Tag { kUnnecessary = 1 };

json Note(int line, const QString& message, int severity, const QList<int>& lengths)
{
    json note = {{"range", LineRange(line, lengths)},
                 {"severity", severity},
                 {"source", "veltro"},
                 {"message", message.toStdString()}};
    if (severity == kHint)
        note["tags"] = {kUnnecessary};
    return note;
}

}  // namespace

DocumentRules::DocumentRules(const Layout& placed, const QString& explicitSettings)
    : placed_(placed),
      explicit_(explicitSettings)
{
}

bool DocumentRules::Start(QString* error)
{
    default_ = Load(QString(), error);
    return default_ != nullptr;
}

std::shared_ptr<const Settings> DocumentRules::Load(const QString& projectFile, QString* error)
{
    auto settings = std::make_shared<Settings>();
    // As the runner loads them: a veltro.ini holds only what it changes.
    if (!LoadRunSettings(explicit_, projectFile, placed_, settings.get(), error))
        return nullptr;
    return settings;
}

DocumentSetup DocumentRules::For(const QString& path)
{
    DocumentSetup setup;
    if (!explicit_.isEmpty() || path.isEmpty()) {
        setup.settings = default_;
        return setup;
    }
    const QString file = project_.For(path, &setup.error);
    if (!setup.error.isEmpty())
        return setup;
    if (file.isEmpty()) {
        setup.settings = default_;
        return setup;
    }
    auto found = loaded_.constFind(file);
    if (found == loaded_.constEnd()) {
        std::shared_ptr<const Settings> settings = Load(file, &setup.error);
        if (!settings)
            return setup;  // not kept: the file may be mended before the next analysis
        found = loaded_.insert(file, settings);
    }
    setup.settings = *found;
    return setup;
}

void DocumentRules::Forget()
{
    project_ = ProjectSettings();
    loaded_.clear();
}

bool DocumentRules::UseBaseline(const QString& file, const QString& folder, QString* error)
{
    baseline_.reset();
    baselineFile_ = QFileInfo(QDir(folder), file).absoluteFilePath();
    auto baseline = std::make_unique<Baseline>(baselineFile_);
    if (!baseline->Load(error))
        return false;
    baseline_ = std::move(baseline);
    return true;
}

QString DocumentRules::ItemName(const QString& path, int item)
{
    const DocumentSetup setup = For(path);
    const Settings* settings = setup.settings ? setup.settings.get() : default_.get();
    return settings ? settings->GetString(kNamesSection, ItemKey('N', item)) : QString();
}

// One conversion of the whole copy rather than one per line (opening a conversion for each of
// 20,000 lines shows): no CP932 character holds a line feed or a carriage return, and a lead
// byte cut by the end of its line stands alone either way.
QStringList CopyLines(const QByteArray& copy)
{
    QStringList lines = DecodeCp932Lossy(copy).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

json DocumentDiagnostics(const WorkerOutcome& outcome, const DocumentFacts& facts)
{
    const QList<int> lengths = LineLengths(facts.text);
    SettingsTexts texts;
    const InputFile file(facts.path, facts.path, QByteArray());
    FileReport report = MakeReport(file, outcome, texts, false, true);
    json diagnostics = json::array();
    auto note = [&](int line, const QString& message, int severity) {
        diagnostics.push_back(Note(line, message, severity, lengths));
    };
    if (!facts.replacedNotice.isEmpty())
        note(facts.replacedLine, facts.replacedNotice, kInformation);
    if (!report.ok) {
        for (const json& failed : DiagnosticsFor(outcome, facts.text, facts.helpPage))
            diagnostics.push_back(failed);
        for (const QString& notice : facts.notices)
            note(0, notice, kInformation);
        return diagnostics;
    }
    if (outcome.nulLine > 0)
        note(outcome.nulLine, NulNotice(outcome.nulLine), kInformation);

    // The runner's own steps, as Adoption takes them: the copy's lines, the suppressions in
    // them, then the baseline.
    const QStringList lines = CopyLines(facts.analysed);
    QList<PlainFinding> findings = PlainFindings(report, lines);
    QList<Suppression> unclosed;
    const QList<Suppression> stale = ApplySuppressions(lines, &findings, &unclosed);
    if (facts.baseline && !facts.path.isEmpty()) {
        Baseline baseline = *facts.baseline;  // each analysis answers from the whole baseline
        baseline.Apply(facts.path, &findings);
    }
    for (const PlainFinding& f : findings)
        if (f.hidden == Hidden::No)
            diagnostics.push_back(FindingDiagnostic(f.item, f.line, f.message, lengths, facts.helpPage));
    for (const Suppression& s : stale)
        note(s.line, StaleSuppressionText(s), kHint);
    for (const Suppression& s : unclosed)
        note(s.line, UnclosedSuppressionNotice(s), kInformation);
    for (const QString& notice : facts.notices)
        note(0, notice, kInformation);
    return diagnostics;
}
