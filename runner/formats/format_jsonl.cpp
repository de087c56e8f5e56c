// JSON lines: each file's element of the JSON report on a line of its own, written as the file
// finishes, so that a reader shows results while the run goes on and keeps them when it stops.
#include "output_formats.h"
#include "report.h"

#include <QJsonDocument>

namespace {

class JsonLines : public ReportWriter {
public:
    explicit JsonLines(const ReportContext& context) : out_(context.out), texts_(*context.texts) {}

    void Add(const FileReport& report) override
    {
        const QByteArray line = QJsonDocument(JsonFileObject(report, texts_)).toJson(QJsonDocument::Compact) + '\n';
        ok_ = std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out_) ==
                  static_cast<size_t>(line.size()) &&
              ok_;
        std::fflush(out_);
    }

    bool Finish() override { return std::fflush(out_) == 0 && ok_; }

private:
    std::FILE* out_;
    SettingsTexts& texts_;
    bool ok_ = true;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJsonlWriter(const ReportContext& context)
{
    return std::make_unique<JsonLines>(context);
}
