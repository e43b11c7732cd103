/*
 * Saves the report in steps: copy the document's bytes and origin into a source, ask for a path,
 * build the report, render it through HTML to PDF, and write it. Cancelling the dialog ends
 * quietly with false, while a failed rendering or write is told in a box.
 */
#include "app/report_save.h"

#include <QDate>
#include <algorithm>

#include "app/configuration_folder.h"
#include "document/CMainDoc.h"
#include "pages/page_language.h"
#include "platform/atomic_file.h"
#include "proxy/COrvaneProc.h"
#include "report/report_content.h"
#include "report/report_html.h"
#include "report/report_pdf.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

namespace app {
namespace {

// A file source carries its firmware text and path but leaves the info block unset; a controller
// source fills the info block and takes its origin from the active link. Without an active link
// the origin keeps its default.
report::Source SourceOf(const CMainDoc& document) {
  report::Source source;
  const protocol::ControllerMemory& memory = document.Memory();
  std::copy(std::begin(memory.image), std::end(memory.image), source.image.begin());
  if (document.IsFile()) {
    source.file_firmware = document.ToConfiguration().firmware;
    source.origin = {report::Origin::Kind::kFile, document.FilePath().toStdString(), false};
    return source;
  }
  source.info.emplace();
  std::copy(std::begin(memory.info), std::end(memory.info), source.info->begin());
  COrvaneProc& proxy = document.Proxy();
  // The window shows a controller only once two reads agreed.
  if (const proxy::Link* link = proxy.ActiveLink())
    source.origin = {link->Kind() == proxy::LinkKind::kSerial ? report::Origin::Kind::kSerial
                                                              : report::Origin::Kind::kNetwork,
                     link->Where(), true};
  return source;
}

}  // namespace

bool SaveReport(QWidget* parent, const CMainDoc& document, const std::function<void(const QString&)>& status) {
  if (!document.HasSettings()) return false;
  // Copied before the dialog opens, so the proposed name and the report come from the same bytes
  // even if the document changes while the user chooses.
  const report::Source source = SourceOf(document);
  ui::FileDialogOptions options;
  options.filter = pages::LanguageText("IDS_FILTER_REPORT");
  options.default_extension = QStringLiteral(".pdf");
  options.initial_folder = RememberedConfigurationFolder();
  options.initial_name =
      QString::fromStdString(report::ProposedBaseName(source.image, QDate::currentDate())) + QStringLiteral(".pdf");
  const QString path = ui::GetSaveFileName(parent, options);
  if (path.isEmpty()) return false;
  RememberConfigurationFolder(path);
  const report::Report report = report::BuildReport(source);
  const QByteArray pdf = report::ReportPdf(QString::fromStdString(report::ReportHtml(report)),
                                           QString::fromStdString(report.title + " " + report.index));
  // An empty PDF means rendering failed; treating it as an I/O error skips the write, so an
  // existing file at that path is not replaced by an empty one.
  std::error_code error = pdf.isEmpty() ? std::make_error_code(std::errc::io_error) : std::error_code();
  if (!error) error = platform::WriteFileAtomically(path.toStdString(), std::string_view(pdf.constData(), pdf.size()));
  if (error) {
    ui::MessageBoxWithCaptionLine(
        parent, pages::FormattedLanguageText("IDS_MSG_REPORT_ERROR", {platform::NotWrittenText(path.toStdString(), error)}),
        ui::MB_OK | ui::MB_ICONERROR);
    return false;
  }
  status(pages::FormattedLanguageText("IDS_MSG_REPORT_SAVED", {path.toStdString()}));
  return true;
}

}  // namespace app
