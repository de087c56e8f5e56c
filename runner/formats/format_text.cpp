// The text report: each file's result text as it stands and its score, or with --ng-only its
// findings one per line.
#include "finding_list.h"
#include "formats.h"
#include "output_formats.h"
#include "report.h"

#include <algorithm>
#include <vector>

namespace {

void WriteTextReport(std::FILE* file, const FileReport& report, bool ngOnly, bool nameFile)
{
    const auto put = [file](const QByteArray& bytes) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file);
    };
    QString out;
    const QString path = EscapeControls(report.file.display);
    const QString error = path + QStringLiteral(": error: ") + EscapeControls(report.message) + QLatin1Char('\n');
    if (ngOnly) {
        // The "path:line: " form that editors and CI logs turn into links, in the order of the
        // file's lines: a reader fixing them goes down the file once.
        struct Line {
            int line;
            int item;
            const QString* message;
        };
        std::vector<Line> lines;
        ForEachReported(report, [&](int item, const Finding& finding) {
            lines.push_back({finding.line, item, &finding.message});
        });
        std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
            return a.line != b.line ? a.line < b.line : a.item < b.item;
        });
        for (const Line& line : lines)
            out += path + (line.line > 0 ? QStringLiteral(":%1: ").arg(line.line) : QStringLiteral(": ")) +
                   QStringLiteral("[item %1] %2\n").arg(line.item).arg(EscapeControls(*line.message));
        out += report.ok ? path + QStringLiteral(": score: %1\n").arg(report.score.score) : error;
        put(out.toUtf8());
        return;
    }
    // One file prints exactly its result file and score; several need to say whose they are.
    if (nameFile)
        out += QStringLiteral("file: ") + path + QLatin1Char('\n');
    put(out.toUtf8());
    // The result text, most of the bytes, goes out as it is, without a copy.
    put(EscapeControlsUtf8(VisibleResultText(report), true));
    put(report.ok ? QStringLiteral("score: %1\n").arg(report.score.score).toUtf8() : error.toUtf8());
}

class TextWriter : public ReportWriter {
public:
    explicit TextWriter(const ReportContext& context)
        : out_(context.out),
          ngOnly_(context.ngOnly),
          nameFiles_(context.nameFiles)
    {
    }
    void Add(const FileReport& report) override { WriteTextReport(out_, report, ngOnly_, nameFiles_); }
    bool Finish() override { return true; }

private:
    std::FILE* out_;
    bool ngOnly_;
    bool nameFiles_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeTextWriter(const ReportContext& context)
{
    return std::make_unique<TextWriter>(context);
}
