#pragma once
// A report as one self-contained HTML5 page: its style inline, nothing fetched. The PDF
// is this page laid out by Qt's text document, so the markup keeps to what both read.
#include <string>

#include "report/report_content.h"

namespace report {

std::string ReportHtml(const Report& report);

// Text made safe inside HTML elements and attribute values.
std::string EscapeHtml(std::string_view text);

}  // namespace report
