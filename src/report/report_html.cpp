/*
 * Renders a finished Report as one HTML string, appending piece by piece to a single buffer.
 * ReportHtml writes the head and the heading, then hands each list of facts to Facts and each
 * command table to Commands, both of which write their plain cells through Cell. Report text is
 * held raw until it is put into the markup and is escaped there, once.
 */
#include "report/report_html.h"

namespace report {
namespace {

constexpr const char* kStyle =
    "body{font-size:9pt;color:#000}"
    "h1{font-size:15pt;margin:0 0 4pt 0}"
    "h2{font-size:11pt;margin:12pt 0 4pt 0;border-bottom:1px solid #888}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{border:1px solid #999;padding:2pt 4pt;text-align:left;vertical-align:top}"
    "th{background:#e8e8e8;font-weight:bold}"
    "td.label{width:45%}"
    ".code{white-space:pre-wrap}"
    ".out{color:#b00000;font-weight:bold}";

// Qt's text document takes a table's width and padding from these attributes, not the style.
constexpr const char* kTable = "<table width=\"100%\" cellpadding=\"3\" cellspacing=\"0\">";

// Escapes the text itself, so callers pass it raw; escaping it beforehand would show entities to
// the reader. The class name goes in as it is and must be a plain literal.
void Cell(std::string& html, const std::string& text, const char* css_class = nullptr) {
  html += css_class ? std::string("<td class=\"") + css_class + "\">" : std::string("<td>");
  html += EscapeHtml(text) + "</td>";
}

void Facts(std::string& html, const Report& report, const std::vector<Fact>& facts, bool with_heads) {
  html += kTable;
  if (with_heads)
    html += "<tr><th>" + EscapeHtml(report.setting_column) + "</th><th>" + EscapeHtml(report.value_column) + "</th></tr>";
  for (const Fact& fact : facts) {
    html += "<tr>";
    Cell(html, fact.label, "label");
    if (fact.out_of_range) {
      // The three bytes are a dash in UTF-8, matching the charset the page declares. The space
      // after them also ends the last hex escape. The words follow the value, so the mark does not
      // rest on colour alone.
      html += "<td><span class=\"out\">" + EscapeHtml(fact.value) + " \xE2\x80\x94 " + EscapeHtml(report.out_of_range) +
              "</span></td>";
    } else {
      Cell(html, fact.value);
    }
    html += "</tr>";
  }
  html += "</table>";
}

void Commands(std::string& html, const Report& report, const std::vector<CommandRow>& rows) {
  // The first heading is blank because the column under it holds the row labels. The headings must
  // stay in the order of the cells written below.
  html += std::string(kTable) + "<tr><th></th><th>" + EscapeHtml(report.command_column) + "</th><th>" +
          EscapeHtml(report.characters_column) + "</th><th>" + EscapeHtml(report.count_column) + "</th><th>" +
          EscapeHtml(report.interval_column) + "</th></tr>";
  for (const CommandRow& row : rows) {
    html += "<tr>";
    Cell(html, row.label);
    Cell(html, row.hex, "code");
    Cell(html, row.characters, "code");
    // Marked by style only; unlike in Facts, no words are added to the cell.
    Cell(html, row.count, row.count_out_of_range ? "out" : nullptr);
    Cell(html, row.interval, row.interval_out_of_range ? "out" : nullptr);
    html += "</tr>";
  }
  html += "</table>";
}

}  // namespace

// A single pass, so the '&' of an entity just written is not escaped again: "a<b" gives "a&lt;b".
// A second call on that result would give "a&amp;lt;b". Bytes of multi-byte UTF-8 characters match
// no case and pass through unchanged.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ReportHtml(const Report& report) {
  // Joined from raw text and escaped where it is used, in the title and in the h1. Title "T", name
  // "N" and index "I" read "T — N (I)"; an empty name or index takes its dash or brackets with it.
  std::string heading = report.title;
  if (!report.name.empty()) heading += " \xE2\x80\x94 " + report.name;
  if (!report.index.empty()) heading += " (" + report.index + ")";
  std::string html = "<!DOCTYPE html>\n<html lang=\"" + EscapeHtml(report.locale) +
                     "\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>" + EscapeHtml(heading) + "</title>\n<style>" +
                     kStyle + "</style>\n</head>\n<body>\n<h1>" + EscapeHtml(heading) + "</h1>\n";
  Facts(html, report, report.heading, false);
  html += "\n<h2>" + EscapeHtml(report.identity_title) + "</h2>\n";
  Facts(html, report, report.identity, false);
  for (const Section& section : report.sections) {
    html += "\n<h2>" + EscapeHtml(section.title) + "</h2>\n";
    Facts(html, report, section.facts, true);
    if (!section.commands.empty()) {
      // The empty paragraph keeps the command table apart from the table of facts just before it.
      html += "\n<p></p>";
      Commands(html, report, section.commands);
    }
  }
  return html + "\n</body>\n</html>\n";
}

}  // namespace report
