#include "output_formats.h"

#include <iterator>

// The writers, one file each (format_*.cpp).
std::unique_ptr<ReportWriter> MakeJsonWriter(const ReportContext& context);
std::unique_ptr<ReportWriter> MakeSarifWriter(const ReportContext& context);
std::unique_ptr<ReportWriter> MakeHtmlWriter(const ReportContext& context);
std::unique_ptr<ReportWriter> MakeTextWriter(const ReportContext& context);
std::unique_ptr<ReportWriter> MakeGccWriter(const ReportContext& context);
std::unique_ptr<ReportWriter> MakeCodeQualityWriter(const ReportContext& context);
std::unique_ptr<ReportWriter> MakeCheckstyleWriter(const ReportContext& context);
std::unique_ptr<ReportWriter> MakeJunitWriter(const ReportContext& context);
std::unique_ptr<ReportWriter> MakeSonarQubeWriter(const ReportContext& context);
std::unique_ptr<ReportWriter> MakeRdjsonWriter(const ReportContext& context);
std::unique_ptr<ReportWriter> MakeJsonlWriter(const ReportContext& context);

namespace {

// In the order of OutputFormat, which is the order merge's usage names them in.
constexpr FormatRow kFormats[] = {
    {OutputFormat::Json, "json", "  json   ファイルごとの状態、項目 (番号、名前、NG数、指摘)、6 軸の値、点数、評価文\n",
     kNeedsFindings | kNeedsAssessment | kNeedsFindingLines, MakeJsonWriter},
    // The lines the findings point at give each result its fingerprint.
    {OutputFormat::Sarif, "sarif", "  sarif  SARIF 2.1.0 (指摘 1 件が result 1 件、規則 ID は \"V\" + 解析番号)\n",
     kNeedsFindings | kNeedsFindingLines, MakeSarifWriter},
    {OutputFormat::Html, "html",
     "  html   要約表、点数、レーダーチャート、評価とアドバイス、ソース行付きの指摘の 1 ページ\n",
     kNeedsFindings | kNeedsAssessment | kNeedsSourceLines, MakeHtmlWriter},
    // The result text as it stands; --ng-only picks the findings out.
    {OutputFormat::Text, "text",
     "  text   ファイルごとに \"file: パス\"、結果ファイルの内容 (UTF-8)、\"score: N\" (既定)\n"
     "         --ng-only では指摘だけを \"パス:行: [item N] 内容\" の形で出力します\n",
     kNeedsResultText, MakeTextWriter},
    {OutputFormat::Gcc, "gcc",
     "  gcc    \"パス:行:1: warning: 内容 [veltro-N]\" (ファイル全体の指摘は 1 行目)。エディタや CI が読む形\n",
     kNeedsFindings, MakeGccWriter},
    // The formats of CI tools report what the text formats report: suppressed and baselined
    // findings are left out, and paths are relative to the current folder.
    {OutputFormat::CodeQuality, "codequality",
     "  codequality  GitLab の Code Quality (指摘ごとに fingerprint、重大度は項目の分類から)\n",
     kNeedsFindings | kNeedsFindingLines, MakeCodeQualityWriter},
    {OutputFormat::Checkstyle, "checkstyle", "  checkstyle   Checkstyle の XML (Jenkins、reviewdog -f=checkstyle)\n",
     kNeedsFindings, MakeCheckstyleWriter},
    {OutputFormat::Junit, "junit",
     "  junit  JUnit の XML (ファイルごとに testsuite、項目ごとに testcase、指摘があれば failure)\n", kNeedsFindings,
     MakeJunitWriter},
    {OutputFormat::SonarQube, "sonarqube", "  sonarqube    SonarQube 10.3 以降の外部指摘の形式 (rules と issues)\n",
     kNeedsFindings, MakeSonarQubeWriter},
    {OutputFormat::Rdjson, "rdjson", "  rdjson reviewdog の rdjson (reviewdog -f=rdjson)\n", kNeedsFindings,
     MakeRdjsonWriter},
    {OutputFormat::Jsonl, "jsonl",
     "  jsonl  ファイルごとに json の files の要素 1 つを 1 行で、解析が終わった順に書き出します\n",
     kNeedsFindings | kNeedsAssessment | kNeedsFindingLines | kWritesAsFinished, MakeJsonlWriter},
};

// A row left without its writer fails the build through -Wmissing-field-initializers (an error
// in CI), and a writer declared above but never written fails the link: the address of a
// function is no constant to gcc's sanitizer builds, so it is not tested here.
constexpr bool EachRowIsWhole()
{
    for (size_t i = 0; i < std::size(kFormats); ++i) {
        const FormatRow& row = kFormats[i];
        if (row.format != static_cast<OutputFormat>(i) || !row.name || !row.help)
            return false;
    }
    return true;
}
static_assert(std::size(kFormats) == static_cast<size_t>(OutputFormat::Count), "every output format has its row");
static_assert(EachRowIsWhole(), "rows in the order of OutputFormat, each with its name and help");

template <typename Visit> void InOrder(FormatOrder order, Visit visit)
{
    const bool defaultFirst = order == FormatOrder::DefaultFirst;
    if (defaultFirst)
        visit(FormatRowOf(kDefaultFormat));
    for (const FormatRow& row : kFormats)
        if (!defaultFirst || row.format != kDefaultFormat)
            visit(row);
}

}  // namespace

const FormatRow& FormatRowOf(OutputFormat format)
{
    return kFormats[static_cast<size_t>(format)];
}

const FormatRow* FindFormat(const QString& name)
{
    for (const FormatRow& row : kFormats)
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

QByteArray FormatNames(FormatOrder order)
{
    QByteArray names;
    InOrder(order, [&names](const FormatRow& row) { names += (names.isEmpty() ? "" : "|") + QByteArray(row.name); });
    return names;
}

QByteArray FormatHelp()
{
    QByteArray help;
    InOrder(FormatOrder::DefaultFirst, [&help](const FormatRow& row) { help += row.help; });
    return help;
}
