// Checkstyle's XML, which Jenkins' warnings view and reviewdog read: a <file> per file, an
// <error> per reported finding, and one for a file that could not be analysed (a warning when the
// baseline lists it, as gcc and SARIF give it).
#include "formats.h"
#include "output_formats.h"
#include "report.h"
#include "report_spool.h"

namespace {

const char* CheckstyleSeverity(Weight weight)
{
    return weight == Weight::High ? "error" : weight == Weight::Medium ? "warning" : "info";
}

QString ErrorElement(int line, const char* severity, const QString& message, const QString& source)
{
    return QStringLiteral("    <error line=\"%1\" column=\"1\" severity=\"%2\" message=\"%3\" source=\"%4\"/>\n")
        .arg(line)
        .arg(QLatin1String(severity), XmlEscaped(message), source);
}

class CheckstyleWriter : public ReportWriter {
public:
    explicit CheckstyleWriter(const ReportContext& context)
        : stream_(context.out,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<checkstyle version=\"" VELTRO_VERSION "\">\n",
                  kConcatenated, "</checkstyle>\n")
    {
    }

    // Suppressed and baselined findings are left out: the format cannot mark them.
    void Add(const FileReport& report) override
    {
        QString part = QStringLiteral("  <file name=\"%1\">\n").arg(XmlEscaped(ReportPath(report.file)));
        ForEachReported(report, [&](int item, const Finding& finding) {
            part += ErrorElement(ShownLine(finding), CheckstyleSeverity(ClassOf(item).weight),
                                 finding.message.trimmed(), QStringLiteral("veltro.V%1").arg(item));
        });
        if (!report.ok)
            part += ErrorElement(1, report.baselined ? "warning" : "error", report.message,
                                 QStringLiteral("veltro.") + XmlEscaped(report.statusName));
        part += QLatin1String("  </file>\n");
        stream_.Add(part.toUtf8());
    }
    bool Finish() override { return stream_.Finish(); }

private:
    EntryStream stream_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeCheckstyleWriter(const ReportContext& context)
{
    return std::make_unique<CheckstyleWriter>(context);
}
