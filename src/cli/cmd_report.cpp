// orvane report FILE: a commissioning report of the controller or of a configuration
// file, as one HTML page or a PDF (laid out by orvane-report-pdf, of the window's package).
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "config/configuration_file.h"
#include "platform/atomic_file.h"
#include "platform/language_home.h"
#include "platform/language_texts.h"
#include "registry/registry_store.h"
#include "registry/remembered_language.h"
#include "report/report_content.h"
#include "report/report_html.h"

namespace cli {
namespace {

constexpr const char* kPdfProgram = "orvane-report-pdf";
constexpr const char* kPdfPackage = "orvane-utility";
// Laying out a report takes well under a second; this only ends a hung helper.
constexpr int kPdfDeadlineMs = 60000;

// Qt works this path out from the application object, so a QCoreApplication must exist before the
// first call. Both the language files and the PDF helper are found from here.
std::filesystem::path ToolFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

// The language file named, or the window's remembered one; a usage error for a name no
// file has.
int UseLanguage(Console& console, const std::string& given) {
  const std::filesystem::path folder = platform::LanguageFolder(platform::LanguageHome(ToolFolder()));
  const std::vector<std::string> names = platform::ListLanguages(folder);
  const std::string wanted = given.empty() ? registry::ReadRememberedLanguage(registry::DefaultStorePath()) : given;
  const auto found = platform::FindLanguage(names, wanted);
  // A remembered name with no file is not a mistake in the command line, so it passes this test
  // and goes on, unchanged, to FindLanguageFile.
  if (!found && !given.empty()) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    console.Message("no language file '" + Printable(given) + "'" + (list.empty() ? std::string() : "; one of " + list));
    return kExitUsage;
  }
  const std::filesystem::path file = platform::FindLanguageFile(folder, found ? names[*found] : wanted);
  if (const std::error_code error = platform::CurrentLanguage().SetCurrentFile(file)) {
    // Without its words the report still says everything, under the settings' own names.
    console.Message("language file " + Printable(file.string()) + ": " + platform::DescribeLanguageError(error) +
                    "; the report uses the settings' names");
  }
  return kExitOk;
}

// Fills source from the file given with --file, or else from the controller. source is assigned
// only after the checks have passed, so on any status but kExitOk it is as the caller left it.
int LoadSource(Context& context, const CommandArgs& args, report::Source& source) {
  Console& console = context.console;
  const std::string path = args.Value("--file");
  if (!path.empty()) {
    config::Configuration configuration;
    const config::FileResult result = config::ReadConfigurationFile(QString::fromStdString(path), &configuration);
    if (!result.ok()) {
      console.Message(Printable(result.message));
      return kExitBadFile;
    }
    // Must come before the image is taken below: that line dereferences configuration.image
    // without a test and counts on a whole configuration having one.
    if (configuration.IsPartial()) {
      console.Message(Printable(path) + ": a partial profile names only some settings; a report needs a whole "
                      "configuration (as backup writes it)");
      return kExitBadFile;
    }
    source.image = configuration.ApplyTo(*configuration.image);
    source.file_firmware = configuration.firmware;
    // The last field is false because a file offers no pair of agreeing reads to vouch for it.
    source.origin = {report::Origin::Kind::kFile, path, false};
    return kExitOk;
  }
  if (const int status = context.Connect(); status != kExitOk) return status;
  Session& session = *context.session;
  source.image = config::ImageOf(session.Memory());
  // info is optional and stays empty for a file; emplace creates the array first, since the copy
  // below writes into it.
  source.info.emplace();
  std::copy(std::begin(session.Memory().info), std::end(session.Memory().info), source.info->begin());
  // Connecting proves the image: two reads that agree, or the connection fails.
  source.origin = {session.IsSerial() ? report::Origin::Kind::kSerial : report::Origin::Kind::kNetwork, session.Where(),
                   true};
  return kExitOk;
}

// Hands the page to the helper on its standard input and waits; the helper itself writes output.
// Each failure prints its own message here, so the caller only passes the status on.
int WritePdf(Console& console, const std::string& html, const std::string& title, const std::string& output) {
  const QString program = QString::fromStdString((ToolFolder() / kPdfProgram).string());
  if (!QFileInfo(program).isExecutable()) {
    console.Message(std::string("a PDF report needs ") + kPdfProgram + ", which the " + kPdfPackage +
                    " package installs (sudo apt install " + kPdfPackage + "); an HTML report needs nothing more "
                    "(orvane report FILE.html)");
    return kExitFailed;
  }
  QProcess process;
  // setProcessEnvironment replaces the whole environment, so it starts from a copy of this
  // process's own. The offscreen platform lets the helper run without a display, as over ssh.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Keeps what the helper prints out of this command's own standard output, where the JSON object
  // goes; its errors still reach the user.
  process.setStandardOutputFile(QProcess::nullDevice());
  // The arguments go as a list with no shell between, so spaces and quotes in the title or path
  // arrive unchanged.
  process.start(program, {QStringLiteral("--title"), QString::fromStdString(title), QString::fromStdString(output)});
  if (!process.waitForStarted(kPdfDeadlineMs)) {
    console.Message(std::string(kPdfProgram) + " could not be started: " + process.errorString().toStdString());
    return kExitFailed;
  }
  process.write(html.data(), static_cast<qint64>(html.size()));
  // Closes the pipe once the written bytes have gone out; until then the helper sees no end of its
  // input.
  process.closeWriteChannel();
  if (!process.waitForFinished(kPdfDeadlineMs)) {
    process.kill();
    process.waitForFinished();
    console.Message(std::string(kPdfProgram) + " did not finish; no report written");
    return kExitFailed;
  }
  // The exit code means something only after a normal exit, so a crash is tested first.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    console.Message(std::string(kPdfProgram) + " failed; no report written");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

// Checks what the command line alone can tell first, so a wrong format or a missing operand costs
// no connection. Language, source, report and page follow in that order, and a step that fails
// ends the run with its own status.
int RunReport(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (args.operands.size() != 1) {
    console.Message("report takes one file (FILE.pdf, FILE.html or - for HTML on standard output)\n"
                    "Try 'orvane report --help'.");
    return kExitUsage;
  }
  const std::string output = args.operands[0];
  std::string format = args.Value("--format");
  if (format.empty()) {
    // Only the last extension counts, in capitals or not: "Room.PDF" gives pdf, "a.b.htm" gives
    // html. A name with no dot gives an empty format, which the next test refuses.
    const QString suffix = QFileInfo(QString::fromStdString(output)).suffix().toLower();
    format = output == "-" ? "html" : suffix == u"htm" ? "html" : suffix.toStdString();
  }
  if (format != "pdf" && format != "html") {
    console.Message("report: give FILE.pdf or FILE.html, or --format pdf|html");
    return kExitUsage;
  }
  if (format == "pdf" && output == "-") {
    console.Message("report: a PDF goes to a file, not to standard output");
    return kExitUsage;
  }
  if (const int status = UseLanguage(console, args.Value("--language")); status != kExitOk) return status;
  report::Source source;
  if (const int status = LoadSource(context, args, source); status != kExitOk) return status;
  const report::Report report = report::BuildReport(source);
  const std::string html = report::ReportHtml(report);
  if (output == "-") {
    console.Text(html);
    return kExitOk;
  }
  // A PDF is written by the helper under its final name; HTML goes through WriteFileAtomically
  // from here.
  if (format == "pdf") {
    const std::string title = report.title + (report.index.empty() ? report.name : " " + report.index);
    if (const int status = WritePdf(console, html, title, output); status != kExitOk) return status;
  } else if (const std::error_code error = platform::WriteFileAtomically(output, html)) {
    console.Message(platform::NotWrittenText(output, error));
    return kExitFailed;
  }
  if (console.Json()) {
    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    console.Document(QJsonObject{{"file", q(output)},           {"format", q(format)},
                                 {"fingerprint", q(report.fingerprint)}, {"name", q(report.name)},
                                 {"index", q(report.index)},     {"mac", q(report.mac)},
                                 {"address", q(report.address)}, {"firmware", q(report.firmware)}});
  }
  console.Message("report written to " + Printable(output) + " (fingerprint " + report.fingerprint + ")");
  return kExitOk;
}

}  // namespace cli
