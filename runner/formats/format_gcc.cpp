// The compiler's diagnostic form, which compilation buffers, quickfix lists and CI problem
// matchers already read: "path:line:1: warning: message [veltro-N]".
#include "formats.h"
#include "output_formats.h"
#include "report.h"

namespace {

void WriteGccReport(std::FILE* file, const FileReport& report)
{
    QString out;
    // A name or message may not move the terminal or split a record, as in the text form.
    const QString path = EscapeControls(report.file.display);
    ForEachReported(report, [&](int item, const Finding& finding) {
        out += QStringLiteral("%1:%2:1: warning: %3 [veltro-%4]\n")
                   .arg(path)
                   .arg(ShownLine(finding))
                   .arg(EscapeControls(finding.message))
                   .arg(item);
    });
    // A failure the baseline lists is a warning: it fails no run.
    if (!report.ok)
        out += QStringLiteral("%1:1:1: %2: %3 [veltro]\n")
                   .arg(path, report.baselined ? QStringLiteral("warning") : QStringLiteral("error"),
                        EscapeControls(report.message));
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file);
}

class GccWriter : public ReportWriter {
public:
    explicit GccWriter(const ReportContext& context) : out_(context.out) {}
    void Add(const FileReport& report) override { WriteGccReport(out_, report); }
    bool Finish() override { return true; }

private:
    std::FILE* out_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeGccWriter(const ReportContext& context)
{
    return std::make_unique<GccWriter>(context);
}
