// JUnit XML for CI test views (GitLab's test report, Jenkins): a test suite per file, a test case
// per item run on it that fails with the item's reported findings, and an error case for a file
// that could not be analysed (skipped when the baseline lists it: it fails no run, yet was not
// checked). Names are unique, since GitLab keeps one case of each name.
#include "formats.h"
#include "output_formats.h"
#include "report.h"
#include "report_spool.h"

#include <QSet>

namespace {

// `name`, or with " (2)", " (3)", ... when `taken` has it already.
QString UniqueName(const QString& name, QSet<QString>* taken)
{
    QString unique = name;
    for (int n = 2; taken->contains(unique); ++n)
        unique = QStringLiteral("%1 (%2)").arg(name).arg(n);
    taken->insert(unique);
    return unique;
}

// The totals go at the top, so the suites are spooled and the frame counts them.
class JunitDocument : public SpooledDocument {
public:
    explicit JunitDocument(SettingsTexts& texts) : texts_(texts) {}

    // Suppressed and baselined findings are left out of a case's failure; a case whose
    // findings are all left out passes.
    QByteArray Part(const FileReport& report, int) override
    {
        const QString suite = XmlEscaped(UniqueName(ReportPath(report.file), &suites_));
        QString cases;
        int tests = 0, failures = 0, errors = 0, skipped = 0;
        QSet<QString> names;
        for (const ItemReport& item : report.items) {
            const QString shown = texts_.DisplayName(item.number);
            const QString name = UniqueName(shown.isEmpty() ? QStringLiteral("V%1").arg(item.number)
                                                            : QStringLiteral("V%1 %2").arg(item.number).arg(shown),
                                            &names);
            QString body;
            int reported = 0;
            for (const Finding& finding : item.findings)
                if (finding.hidden == Hidden::No) {
                    body += QStringLiteral("%1: %2\n").arg(ShownLine(finding)).arg(finding.message.trimmed());
                    ++reported;
                }
            ++tests;
            cases += QStringLiteral("    <testcase classname=\"%1\" name=\"%2\"").arg(suite, XmlEscaped(name));
            if (reported == 0) {
                cases += QLatin1String("/>\n");
                continue;
            }
            ++failures;
            cases +=
                QStringLiteral(">\n      <failure type=\"V%1\" message=\"%2 件の指摘\">%3</failure>\n    </testcase>\n")
                    .arg(item.number)
                    .arg(reported)
                    .arg(XmlEscaped(body, true));
        }
        if (report.baselined) {
            ++tests;
            ++skipped;
            cases += QStringLiteral("    <testcase classname=\"%1\" name=\"解析\">\n      <skipped message=\"%2\"/>\n"
                                    "    </testcase>\n")
                         .arg(suite, XmlEscaped(report.message));
        } else if (!report.ok) {
            ++tests;
            ++errors;
            cases += QStringLiteral(
                         "    <testcase classname=\"%1\" name=\"解析\">\n      <error type=\"%2\" message=\"%3\"/>\n"
                         "    </testcase>\n")
                         .arg(suite, XmlEscaped(report.statusName), XmlEscaped(report.message));
        }
        tests_ += tests;
        failures_ += failures;
        errors_ += errors;
        return QStringLiteral("  <testsuite name=\"%1\" tests=\"%2\" failures=\"%3\" errors=\"%4\" skipped=\"%5\">\n")
                   .arg(suite)
                   .arg(tests)
                   .arg(failures)
                   .arg(errors)
                   .arg(skipped)
                   .toUtf8() +
               cases.toUtf8() + "  </testsuite>\n";
    }

    QByteArray Frame(qsizetype* start, qsizetype* end) override
    {
        const QByteArray head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<testsuites name=\"veltro-check\" tests=\"%1\" failures=\"%2\" "
                                               "errors=\"%3\">\n")
                                    .arg(tests_)
                                    .arg(failures_)
                                    .arg(errors_)
                                    .toUtf8();
        *start = *end = head.size();
        return head + "</testsuites>\n";
    }

private:
    SettingsTexts& texts_;
    QSet<QString> suites_;
    qint64 tests_ = 0;
    qint64 failures_ = 0;
    qint64 errors_ = 0;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJunitWriter(const ReportContext& context)
{
    return std::make_unique<SpooledReport>(context.out, std::make_unique<JunitDocument>(*context.texts), kConcatenated);
}
