#pragma once
// What the terminal report says about each answer: one line a question
// (what was asked, the answer in words, the answer as it came), and the
// short summary of them all for the call log.  Pure: findings in, text out.
#include <string>
#include <vector>

#include "app/terminal_findings.h"

struct ReportLine {
  std::string label;  // what was asked
  std::string words;  // the answer in words
  std::string raw;    // the answer as it came, safe to show (ShowBytes); empty for none
};

// The report's lines, in the order the questions were asked.  In local
// mode one line says there is no caller's terminal to ask.
std::vector<ReportLine> ReportLines(const TerminalFindings& findings);

// The findings in a few words for the call log, e.g. "report: ansi yes,
// 80x25, clear homes, wraps, utf-8, vt220, XTerm(379)".
std::string ReportSummary(const TerminalFindings& findings);
