#pragma once
// The CSV reports over the traces chosen in the Export Report Options
// dialog.

#include <optional>
#include <string>
#include <vector>

class COtdrDoc;
struct TraceRecord;

struct CsvChosen {
  const TraceRecord* rec;
  std::string name;  // the file name as listed
  int number;        // the chosen row's position + 1: the fibre number
};

struct CsvReportInput {
  std::vector<CsvChosen> chosen;        // chosen files found in the trace list
  std::vector<const TraceRecord*> all;  // the whole open-trace list
  std::string cable, correlation;
};

// The document's chosen files matched to the application's open traces.
CsvReportInput CsvInputFromDocument(const COtdrDoc& doc);

// Every open trace against the first: range, fibre length, pulse width,
// fibre and cable ID; each difference shows its message. One trace: "need
// 2nd trace"; none: false without a message.
bool CsvConsistencyCheck(const std::vector<const TraceRecord*>& all);

// What the options dialog and the writers say of a correlation that is no
// number where the report reads it.
inline constexpr char kCsvCorrelationRefused[] = "Enter a number.";

// The correlation as a percentage: the number the text begins with, after
// blanks ("5", "5%", " 2.5 %"); none when it begins with no number.
std::optional<double> CorrelationPercent(const std::string& text);
// The splice-loss summaries and the bi-directional report match events by
// the correlation; the other reports do not read it.
bool CsvReportUsesCorrelation(int type);

// The report's text (line ends "\n"); false when it cannot be made (its
// message shown: a correlation that is no number where the report reads it,
// "need 2nd files").
bool BuildCsvReport(int type, const CsvReportInput& in, std::string& text);

// The check where the type asks for it, the text, the chooser (".CSV"
// appended unless the name ends in ".csv" in any case) and the file.
bool WriteCsvReport(int type, const CsvReportInput& in);
