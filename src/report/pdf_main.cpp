// orvane-report-pdf: lays out a report page (HTML on standard input, as `orvane report`
// makes it) as an A4 PDF. A program of its own so the tool's package keeps to Qt Core.
#include <QGuiApplication>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "orvane_version.h"
#include "platform/atomic_file.h"
#include "report/report_pdf.h"

namespace {

constexpr const char* kUsage =
    "Usage: orvane-report-pdf [--title TEXT] OUTPUT.pdf\n"
    "Reads a report page (HTML, as orvane report writes it) on standard input and writes it\n"
    "as an A4 PDF to OUTPUT.pdf, whole or not at all. orvane report FILE.pdf runs it.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string title;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("orvane-report-pdf %s\n", ORVANE_VERSION);
      return 0;
    }
    if (arg == "--title" && i + 1 < argc) {
      title = argv[++i];
    } else if (output.empty() && !arg.empty() && arg[0] != '-') {
      output = arg;
    } else {
      std::fprintf(stderr, "orvane-report-pdf: unexpected argument '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (output.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string html((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (html.empty()) {
    std::fputs("orvane-report-pdf: no report page on standard input\n", stderr);
    return 2;
  }
  // Qt's own notes (a missing XDG_RUNTIME_DIR and the like) are no news to the caller.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "orvane-report-pdf: %s\n", qPrintable(text));
  });
  QGuiApplication application(argc, argv);
  const QByteArray pdf = report::ReportPdf(QString::fromStdString(html), QString::fromStdString(title));
  if (pdf.isEmpty()) {
    std::fputs("orvane-report-pdf: the PDF could not be made\n", stderr);
    return 1;
  }
  if (const std::error_code error = platform::WriteFileAtomically(output, std::string_view(pdf.constData(), pdf.size()))) {
    std::fprintf(stderr, "orvane-report-pdf: %s\n", platform::NotWrittenText(output, error).c_str());
    return 1;
  }
  return 0;
}
