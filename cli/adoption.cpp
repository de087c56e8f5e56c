#include "adoption.h"

#include "cache.h"
#include "finding_list.h"
#include "formats.h"
#include "source_encoding.h"
#include "source_reading.h"
#include "source_text.h"
#include "suppress.h"

#include <QFile>
#include <cstdio>
#include <cstring>

namespace {

// A cheap look before any decoding; UTF-16 and UTF-32 text hides the word between NULs.
bool MaySuppress(const QByteArray& bytes)
{
    const size_t size = static_cast<size_t>(bytes.size());
    // glibc's memmem and memchr scan many bytes at a step; a re-run over a cached tree does
    // little else per file.
    return memmem(bytes.constData(), size, kIgnoreWord, sizeof kIgnoreWord - 1) != nullptr ||
           std::memchr(bytes.constData(), '\0', size) != nullptr;
}

bool HasLineFindings(const FileReport& report)
{
    for (const ItemReport& item : report.items)
        for (const Finding& finding : item.findings)
            if (finding.line > 0)
                return true;
    return false;
}

}  // namespace

Adoption::Adoption(const Options& options)
    : options_(options),
      quotes_(FormatRowOf(options.format).Needs(kNeedsFindingLines))
{
    if (!options.baseline.isEmpty())
        baseline_ = std::make_unique<Baseline>(options.baseline);
    if (!options.writeBaseline.isEmpty())
        record_ = std::make_unique<Baseline>(options.writeBaseline);
}

bool Adoption::Start(QString* error)
{
    return !baseline_ || baseline_->Load(error);
}

bool Adoption::Wants(const InputFile& input)
{
    bool ok = false;
    path_ = input.absolute;
    bytes_ = ReadSource(input.bytes, &ok);
    suppressions_ = MaySuppress(bytes_);
    // Most files name no suppression and most runs have no baseline: nothing to keep then,
    // unless the report quotes the lines (JSON, for a merged HTML page).
    const bool wanted = suppressions_ || baseline_ || record_ || quotes_;
    if (!wanted)
        bytes_.clear();
    return wanted;
}

void Adoption::Apply(FileReport* report)
{
    // Recorded as the run found it, before the baseline read marks it.
    if (record_)
        record_->RecordFailure(*report);
    if (baseline_)
        baseline_->ApplyFailure(report);
    if (!report->ok || path_ != report->file.absolute)
        return;
    const QByteArray bytes = std::move(bytes_);
    path_.clear();
    const bool suppressions = suppressions_;
    if (!suppressions && !baseline_ && !record_ && !(quotes_ && HasLineFindings(*report)))
        return;
    // The lines as analysed: the same conversion as the worker's copy.
    const QStringList lines = SourceLines(MakeSourceCopy(bytes, options_.encoding, false).bytes);
    QList<PlainFinding> findings = PlainFindings(*report, lines);
    if (quotes_)
        for (const PlainFinding& f : findings)
            if (f.line > 0 && f.line <= lines.size())
                report->lines.insert(f.line, f.lineText);
    if (suppressions) {
        QList<Suppression> unclosed;
        const QList<Suppression> stale = ApplySuppressions(lines, &findings, &unclosed);
        const QByteArray shown = EscapeControls(report->file.display).toUtf8();
        const auto list = [&](const Suppression& s, const QString& what) {
            std::fprintf(stderr, "%s:%d: %s\n", shown.constData(), s.line, EscapeControls(what).toUtf8().constData());
            ++unmatched_;
        };
        if (options_.reportUnmatched)
            for (const Suppression& s : stale)
                list(s, StaleSuppressionText(s));
        // Never silent: a notice of the file (standard error, JSON, SARIF), and a stale
        // suppression when they are listed.
        for (const Suppression& s : unclosed) {
            report->notices.append(UnclosedSuppressionNotice(s));
            if (options_.reportUnmatched)
                list(s, QStringLiteral("\"%1\" に対応する veltro-ignore-end がありません").arg(s.text));
        }
    }
    if (baseline_)
        baseline_->Apply(report->file.absolute, &findings);
    if (record_)
        record_->Record(report->file.absolute, findings);
    MarkHidden(report, findings);
}

bool Adoption::Finish(QString* error)
{
    return !record_ || record_->Save(guarded_, error);
}
