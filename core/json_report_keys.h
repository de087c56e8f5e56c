// The JSON report's grammar, as veltro_result.h is the result file's: its keys and fixed values,
// spelled once for the writer (runner/formats/format_json.cpp), the reader that merge and
// --compare share (runner/reports/json_report.cpp) and the folder window, which reads the
// report veltro-check writes for it.
#ifndef VELTRO_JSON_REPORT_KEYS_H
#define VELTRO_JSON_REPORT_KEYS_H

#include <QLatin1String>

namespace JsonKey {

// The document: {"tool": {"name", "version"}, "configuration", "files": [...], "summary": {...}}.
inline constexpr QLatin1String kTool("tool");
inline constexpr QLatin1String kName("name");  // also of an item and of an axis
inline constexpr QLatin1String kVersion("version");
inline constexpr QLatin1String kConfiguration("configuration");
inline constexpr QLatin1String kFiles("files");  // also the summary's count of them
inline constexpr QLatin1String kSummary("summary");

// A file.
inline constexpr QLatin1String kPath("path");
inline constexpr QLatin1String kPathBytes("pathBytes");  // percent-encoded, for a name that is not UTF-8
inline constexpr QLatin1String kOrder("order");
inline constexpr QLatin1String kStatus("status");
inline constexpr QLatin1String kMessage("message");  // also of a finding
inline constexpr QLatin1String kSettings("settings");
inline constexpr QLatin1String kEncoding("encoding");
inline constexpr QLatin1String kNotices("notices");
inline constexpr QLatin1String kItems("items");
inline constexpr QLatin1String kAxes("axes");
inline constexpr QLatin1String kScore("score");
inline constexpr QLatin1String kAssessment("assessment");
// Counts of a file and of the summary; "suppressed" is also why a finding or a file is hidden.
inline constexpr QLatin1String kFindings("findings");  // also an item's list of them
inline constexpr QLatin1String kReported("reported");
inline constexpr QLatin1String kSuppressed("suppressed");
inline constexpr QLatin1String kBaselined("baselined");
inline constexpr QLatin1String kErrors("errors");
inline constexpr QLatin1String kErrorsBaselined("errorsBaselined");

// An item, a finding, an axis.
inline constexpr QLatin1String kNumber("number");
inline constexpr QLatin1String kCount("count");
inline constexpr QLatin1String kLine("line");
inline constexpr QLatin1String kText("text");
inline constexpr QLatin1String kLetter("letter");
inline constexpr QLatin1String kValue("value");

// Values.
inline constexpr QLatin1String kToolName("veltro-check");
inline constexpr QLatin1String kStatusOk("ok");
inline constexpr QLatin1String kHiddenInSource("inSource");
inline constexpr QLatin1String kHiddenBaseline("baseline");

}  // namespace JsonKey

#endif
