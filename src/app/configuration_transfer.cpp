/*
 * Saves the connected controller's configuration to a file, and writes a file's configuration back
 * to the controller. Import reads the file and hands over to Apply, which compares it with the
 * controller's image, shows the preview and starts the restore. From then on the restore is driven
 * by OnReply and OnTimeout, and reports through the status hook until OnRestored ends it. The busy
 * hook is raised just before the start and lowered by whichever of OnRestored, Cancel or a refused
 * start comes.
 */
#include "app/configuration_transfer.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "app/CConfigPreviewDlg.h"
#include "app/cut_off_question.h"
#include "app/refusal_words.h"
#include "app/setting_labels.h"
#include "config/configuration_file.h"
#include "config/restore_policy.h"
#include "config/setting_values.h"
#include "config/value_checks.h"
#include "pages/page_language.h"
#include "platform/language_texts.h"
#include "protocol/reply_match.h"
#include "proxy/COrvaneProc.h"
#include "app/configuration_folder.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

namespace {
using pages::LanguageText;
}  // namespace

ConfigurationTransfer::ConfigurationTransfer(QWidget* parent, COrvaneProc& proxy, Hooks hooks)
    : parent_(parent), proxy_(proxy), hooks_(std::move(hooks)), restore_(proxy, proxy.Memory()) {}

ConfigurationTransfer::~ConfigurationTransfer() = default;

QString ConfigurationTransfer::DefaultFileName(const config::Image& image, const QDate& date) {
  QString stem = QString::fromStdString(config::ValueText(*config::FindSetting("projector.name"), image)).trimmed();
  // Keep the name usable as a file name on every system the file may travel to.
  stem.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\s]+")), QStringLiteral("_"));
  stem.remove(QRegularExpression(QStringLiteral("^[._]+")));
  if (stem.isEmpty()) stem = QString::fromStdString(config::MacText(image)).replace(':', '-');
  return stem + '_' + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".json");
}

void ConfigurationTransfer::Export() {
  if (!proxy_.IsConnected()) return;
  const config::Configuration configuration = config::ConfigurationOf(proxy_.Memory());
  ui::FileDialogOptions options;
  options.filter = LanguageText("IDS_FILTER_CONFIGFILE");
  options.default_extension = QStringLiteral(".json");
  options.initial_folder = app::RememberedConfigurationFolder();
  options.initial_name = DefaultFileName(*configuration.image, QDate::currentDate());
  const QString path = ui::GetSaveFileName(parent_, options);
  if (path.isEmpty()) return;
  // Done before the write, so the folder is remembered even when saving fails.
  app::RememberConfigurationFolder(path);
  const config::FileResult written = config::WriteConfigurationFile(path, configuration);
  if (!written.ok()) {
    ShowError("IDS_MSG_CONFIG_SAVE_ERROR", written.message);
    return;
  }
  hooks_.status(pages::FormattedLanguageText("IDS_MSG_CONFIG_SAVED", {path.toStdString()}));
}

void ConfigurationTransfer::Import() {
  // A second file must not be applied while a restore is still running.
  if (!proxy_.IsConnected() || IsRestoring()) return;
  ui::FileDialogOptions options;
  options.filter = LanguageText("IDS_FILTER_CONFIGFILE");
  options.default_extension = QStringLiteral(".json");
  options.initial_folder = app::RememberedConfigurationFolder();
  const QString path = ui::GetOpenFileName(parent_, options);
  if (path.isEmpty()) return;
  app::RememberConfigurationFolder(path);

  config::Configuration file;
  const config::FileResult read = config::ReadConfigurationFile(path, &file);
  if (!read.ok()) {
    ShowError("IDS_MSG_CONFIG_READ_ERROR", app::FileRefusalText(read).toStdString());
    return;
  }
  Apply(file);
}

// Everything up to the preview works on images in memory; nothing is written to the controller
// before both the preview and the cut-off question are accepted. The checks at the top are needed
// even after Import made them, because its file dialog lets events run and the connection can end
// meanwhile, and because Apply is also called directly.
void ConfigurationTransfer::Apply(const config::Configuration& file) {
  if (!proxy_.IsConnected() || IsRestoring()) return;
  const config::Image controller = config::ImageOf(proxy_.Memory());
  const config::Image wanted = file.ApplyTo(controller);
  const config::Comparison comparison = config::Compare(controller, wanted);
  std::vector<const config::Setting*> differing;
  for (const config::Difference& d : comparison.differ) differing.push_back(d.setting);
  // Counts differing bytes that belong to none of the differing settings. They matter on their
  // own: with no setting changed but 3 such bytes, the preview still opens.
  const std::size_t other_bytes = config::OtherBytes(controller, wanted, differing).size();
  if (comparison.differ.empty() && other_bytes == 0) {
    hooks_.status(LanguageText("IDS_MSG_CONFIG_NO_CHANGE"));
    return;
  }

  CConfigPreviewDlg::Notes notes;
  notes.file_mac = QString::fromStdString(file.mac);
  // A file that does not say where it came from is treated as another box's.
  notes.other_controller = !config::FromThisController(file.mac, controller);
  notes.file_firmware = QString::fromStdString(file.firmware);
  notes.controller_firmware = QString::fromStdString(config::FirmwareText(proxy_.Info()));
  notes.partial = file.IsPartial();
  notes.other_bytes = static_cast<int>(other_bytes);
  CConfigPreviewDlg preview(comparison, notes, parent_);
  if (preview.exec() != QDialog::Accepted) return;
  std::vector<const config::Setting*> chosen = preview.Chosen();
  // The connection may have been lost while the preview was open.
  if (!proxy_.IsConnected()) return;
  // The file's bytes, but the controller's in every setting left unchecked; what no
  // setting shows goes back as the file holds it.
  config::Image exact = wanted;
  // Settings the user unchecked get the controller's present value back, so writing the image
  // changes nothing there. With A and B differing and only A checked, the image holds A from the
  // file and B from the controller.
  for (const config::Setting* setting : differing)
    if (std::find(chosen.begin(), chosen.end(), setting) == chosen.end()) config::CopySetting(*setting, controller, exact);
  // Counted again, because the image and the list of settings to write have both changed since the
  // preview.
  std::vector<int> others = config::OtherBytes(controller, exact, chosen);
  if (chosen.empty() && others.empty()) return;
  // Asked as the network page asks; No writes nothing.
  if (!app::MayCutOff(parent_, config::NewCutOffProblems(controller, exact)) || !proxy_.IsConnected()) return;

  // Raised before Start so that a callback lowering it cannot come first and leave the window
  // busy.
  hooks_.busy(true);
  hooks_.status(pages::FormattedLanguageText("IDS_MSG_RESTORING", {std::int64_t{0}, std::int64_t{1}}));
  // The link sends a write again when its reply does not come: the restore waits for that.
  restore_.SetSlack(config::ConfigurationRestore::kDefaultSlack +
                    std::chrono::milliseconds(protocol::RepeatSlackMs(proxy_.Retries())));
  // Both callbacks capture this object, which also owns the restore. The progress callback
  // replaces the 0 of 1 shown above with real numbers.
  const bool started = restore_.Start(
      exact, std::move(chosen), [this](const config::RestoreReport& report) { OnRestored(report); },
      [this](int done, int total) {
        hooks_.status(pages::FormattedLanguageText("IDS_MSG_RESTORING", {std::int64_t{done}, std::int64_t{total}}));
      },
      std::move(others));
  // A restore that did not start will not report, so the busy state is ended here.
  if (!started) hooks_.busy(false);
}

void ConfigurationTransfer::OnReply(int code) { restore_.OnReply(code); }
void ConfigurationTransfer::OnTimeout(int code) { restore_.OnTimeout(code); }

// Only asks the restore to end: busy stays set, and the result still arrives through OnRestored
// with the report marked as stopped.
void ConfigurationTransfer::Stop() {
  if (!restore_.IsRunning()) return;
  restore_.Stop();
  hooks_.status(LanguageText("IDS_MSG_RESTORE_STOPPING"));
}

// Lowers the busy state right here and shows no message, unlike Stop, which leaves that to the
// report.
void ConfigurationTransfer::Cancel() {
  if (!restore_.IsRunning()) return;
  restore_.Cancel();
  hooks_.busy(false);
}

// The pages are refreshed for every outcome, since a partial or stopped restore may have changed
// settings too.
void ConfigurationTransfer::OnRestored(const config::RestoreReport& report) {
  hooks_.busy(false);
  hooks_.refresh_pages();
  if (report.stopped) {
    OnStopped(report);
    return;
  }
  // Counts settings only. With 12 verified and 3 not, the status gets 12 and 15, and the message
  // box 3 and 15. Bytes that no setting shows add a line to the list but change neither number.
  const auto total = static_cast<std::int64_t>(report.verified.size() + report.not_verified.size());
  if (report.Success()) {
    hooks_.status(pages::FormattedLanguageText("IDS_MSG_RESTORE_DONE", {total}));
    return;
  }
  QString list;
  for (const config::Setting* s : report.not_verified) list += QStringLiteral("  ") + app::SettingLabel(*s) + '\n';
  if (!report.other_not_verified.empty())
    list += QStringLiteral("  ") +
            pages::FormattedLanguageText("IDC_CONFIG_PREVIEW_OTHER_BYTES", {static_cast<std::int64_t>(report.other_not_verified.size())}) +
            '\n';
  // Tells the user that the listed settings could not be checked, which is not the same as having
  // come back wrong.
  if (!report.read_back) list += '\n' + LanguageText("IDS_MSG_RESTORE_NO_READBACK") + '\n';
  const auto failed = static_cast<std::int64_t>(report.not_verified.size());
  hooks_.status(pages::FormattedLanguageText("IDS_MSG_RESTORE_PARTIAL", {total - failed, total}));
  ui::MessageBoxWithCaptionLine(parent_, pages::FormattedLanguageText("IDS_MSG_RESTORE_FAILED", {failed, total, list.toStdString()}), ui::MB_OK | ui::MB_ICONWARNING);
}

namespace {

// An empty list becomes a single dash, so neither half of the stopped message is left blank.
QString NameList(const std::vector<const config::Setting*>& settings) {
  QString list;
  for (const config::Setting* s : settings) list += QStringLiteral("  ") + app::SettingLabel(*s) + '\n';
  return list.isEmpty() ? QStringLiteral("  -\n") : list;
}

}  // namespace

// What the read-back after the stop shows is what the controller holds: a setting counts
// as written only when it came back with the value meant.
void ConfigurationTransfer::OnStopped(const config::RestoreReport& report) {
  const auto written = static_cast<std::int64_t>(report.verified.size());
  const auto total = static_cast<std::int64_t>(report.verified.size() + report.not_verified.size());
  hooks_.status(pages::FormattedLanguageText("IDS_MSG_RESTORE_STOPPED_STATUS", {written, total}));
  QString not_written = NameList(report.not_verified);
  if (!report.read_back) not_written += '\n' + LanguageText("IDS_MSG_RESTORE_NO_READBACK") + '\n';
  ui::MessageBoxWithCaptionLine(parent_,
          pages::FormattedLanguageText("IDS_MSG_RESTORE_STOPPED", {NameList(report.verified).toStdString(), not_written.toStdString()}),
          ui::MB_OK | ui::MB_ICONINFORMATION);
}

void ConfigurationTransfer::ShowError(std::string_view key, const std::string& detail) {
  ui::MessageBoxWithCaptionLine(parent_, pages::FormattedLanguageText(key, {detail}), ui::MB_OK | ui::MB_ICONERROR);
}
