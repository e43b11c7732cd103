/*
 * Lets the user pick a firmware file and send it to the controller over the serial link, showing
 * progress and how it ended. A chosen path goes through LoadAndShow into file_, and OnUpgrade
 * hands that file to a new upload driver, which reports back through ShowProgress and OnUploadEnd.
 * The flag upload_mode_ decides the buttons and the bar text. A refresh, a refused start and the
 * end of an upload all pass through Finish, which leaves upload mode before it sets the controls
 * again.
 */
#include "pages/firmware/CTabPageUPDATE.h"

#include <QFile>

#include "document/CMainDoc.h"
#include "pages/CProgTextCtrl.h"
#include "pages/page_language.h"
#include "pages/page_style.h"
#include "platform/language_texts.h"
#include "proxy/COrvaneProc.h"
#include "session/controller_session.h"
#include "protocol/settings_image.h"
#include "registry/registry_store.h"
#include "registry/remembered_folder.h"
#include "res/dialog_ids.h"
#include "res/ids_update_page.h"
#include "ui/app_fonts.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

namespace {

constexpr char kProductName[] = "ORVANE CONTROLLER";
const QColor kStepColor{150, 49, 0};
// The path edit holds at most this many characters when it is read back.
constexpr int kMaxPathChars = 1024;

QWidget* MakeProgress(const ui::ControlTemplate& control, QWidget* parent) {
  if (control.kind != ui::ControlKind::kProgressText) return nullptr;
  return new CProgTextCtrl(parent);
}

using pages::LanguageText;

int ShowMessage(QWidget* parent, std::string_view key, unsigned icon) {
  return ui::MessageBoxWithCaptionLine(parent, LanguageText(key), ui::MB_OK | icon);
}

}  // namespace

CTabPageUPDATE::CTabPageUPDATE(CMainDoc& document, QWidget* parent)
    : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_UPDATE_PAGE), parent, MakeProgress), document_(document) {
  pages::StyleHeader(*this, IDC_PAGEUPDATE_HEADER);
  pages::SetTextColors(*this, {IDC_FIRMWARE_STATIC_INFO1, IDC_FIRMWARE_STATIC_UPDATE1}, pages::kGroupTitleColor);
  SetTextColor(IDC_FIRMWARE_STATIC_INFO2, pages::kNoteColor);
  pages::SetTextColors(*this, {IDC_FIRMWARE_STATIC_UPDATE2, IDC_FIRMWARE_STATIC_UPDATE3}, kStepColor);
  UpdateFromImage();
}

CTabPageUPDATE::~CTabPageUPDATE() = default;

CProgTextCtrl* CTabPageUPDATE::Progress() const { return ControlAs<CProgTextCtrl>(IDC_FIRMWARE_PROGRESS); }

// Going through Finish means that a refresh also reloads the file named in the path edit and
// leaves upload mode.
void CTabPageUPDATE::UpdateFromImage() {
  // A controller that sent its configuration runs its firmware, not the boot loader.
  if (document_.IsConnected()) boot_loader_waiting_ = false;
  ShowFirmwareVersion();
  Finish();
}

// The version line and the bar text depend on the current state, so they are built again after the
// fixed template texts.
void CTabPageUPDATE::ApplyLanguage() {
  pages::ApplyTemplateTexts(*this);
  ShowFirmwareVersion();
  ShowStateText();
}

// The line over the progress bar in the language now chosen, for the state the page is in.
void CTabPageUPDATE::ShowStateText() {
  CProgTextCtrl* progress = Progress();
  const COrvaneProc& proxy = document_.Proxy();
  // The order matters: a running upload comes first, then a connection that is not serial, and
  // only then whether a file is loaded.
  if (upload_mode_)
    progress->SetWindowText(LanguageText("IDC_PROGRESS_FWPROC2"));
  else if (proxy.IsConnected() && !proxy.OverSerial())
    progress->SetOverlayText(LanguageText("IDC_PROGRESS_FWPROC3"));
  else
    progress->SetOverlayText(file_.IsLoaded() ? LanguageText("IDC_PROGRESS_FWPROC1") : QString());
  progress->repaint();
}

void CTabPageUPDATE::ShowFirmwareVersion() {
  COrvaneProc& proxy = document_.Proxy();
  if (!proxy.IsConnected()) {
    SetText(IDC_FIRMWARE_STATIC_INFO2, QString());
    return;
  }
  // Four consecutive bytes, each passed as a number: 1, 2, 0, 15 fill the text's four number
  // places in that order.
  const std::uint8_t* version = proxy.Info() + protocol::kInfoFirmwareVersion;
  const std::string line = platform::CurrentLanguage().GetFormattedText(
      "IDC_FIRMWARE_STATIC_INFO2", {std::string(kProductName), std::int64_t{version[0]}, std::int64_t{version[1]},
                                    std::int64_t{version[2]}, std::int64_t{version[3]}});
  SetText(IDC_FIRMWARE_STATIC_INFO2, QString::fromStdString(line));
}

// Returns the size of the loaded file, or 0 when the path is empty or the file is refused; the
// path edit is then emptied too.
std::uint32_t CTabPageUPDATE::LoadAndShow(const QString& path) {
  CProgTextCtrl* progress = Progress();
  const bool valid = !path.isEmpty() && file_.Load(std::filesystem::path(path.toStdString()));
  if (valid) {
    progress->SetMinimum(0);
    // The bar counts in steps of 100, so a size of 123456 gives a maximum of 1234. ShowProgress
    // must divide by the same 100.
    progress->SetMaximum(static_cast<int>(file_.Size() / 100));
    progress->SetPos(0);
    progress->SetOverlayText(LanguageText("IDC_PROGRESS_FWPROC1"));
  } else {
    progress->SetPos(0);
    progress->SetOverlayText(QString());
  }
  // Paints at once instead of waiting for the event loop.
  progress->repaint();
  SetText(IDC_FIRMWARE_EDIT_PATH, valid ? path : QString());
  EnableFileControls(true);
  EnableUploadButtons();
  progress->SetTextFont(ui::BoldFont());
  return valid ? file_.Size() : 0;
}

void CTabPageUPDATE::EnableFileControls(bool enable) {
  Enable(IDC_FIRMWARE_EDIT_PATH, enable);
  Enable(IDC_FIRMWARE_BUTTON_BROWSE, enable);
}

// Start with a loaded file and no upload; Stop only during one, until it is pressed.
void CTabPageUPDATE::EnableUploadButtons() {
  Enable(IDC_FIRMWARE_BUTTON_START, !upload_mode_ && file_.IsLoaded());
  Enable(IDC_FIRMWARE_BUTTON_STOP, upload_mode_ && upload_ && !upload_->StopRequested());
}

void CTabPageUPDATE::OnCommand(int id, ui::Notification code) {
  if (code != ui::BN_CLICKED) return;
  if (id == IDC_FIRMWARE_BUTTON_BROWSE) {
    OnBrowse();
  } else if (id == IDC_FIRMWARE_BUTTON_START) {
    OnUpgrade();
  } else if (id == IDC_FIRMWARE_BUTTON_STOP) {
    RequestStop();
  }
}

void CTabPageUPDATE::OnBrowse() {
  const auto& texts = platform::CurrentLanguage();
  ui::FileDialogOptions options;
  // "desc|*.bin|\n.bin": the filter before the line break, the default extension after it.
  options.filter = QString::fromStdString(texts.GetMessagePart("IDS_FILTER_FWFILE"));
  options.default_extension = QString::fromStdString(texts.GetCaptionPart("IDS_FILTER_FWFILE"));
  options.initial_folder = QString::fromStdString(registry::ReadRememberedFolder(registry::DefaultStorePath(), kFolderValue));
  const QString path = ui::GetOpenFileName(this, options);
  // With no path chosen, the loaded file and the controls stay as they were.
  if (path.isEmpty()) return;
  // Remembered before loading, so the folder is kept even when the file turns out to be refused.
  registry::RememberFolderOf(registry::DefaultStorePath(), kFolderValue, QFile::encodeName(path).toStdString());
  LoadAndShow(path);
  // A file of the trailer alone is valid with size 0, so the loaded state decides.
  if (!file_.IsLoaded()) ShowMessage(this, "IDS_FWMSG_FILE_ERROR", ui::MB_ICONERROR);
}

void CTabPageUPDATE::OnUpgrade() {
  if (upload_mode_ || !file_.IsLoaded()) return;
  // The hook can call off the upload by returning false. It is skipped while the boot loader is
  // still waiting after an earlier upload.
  if (!boot_loader_waiting_ && before_upload_ && !before_upload_()) return;
  COrvaneProc& proxy = document_.Proxy();
  if (!proxy.OverSerial()) {
    Finish();
    return;
  }
  // The driver stays in place after the upload ends, because OnUploadEnd runs from its callback;
  // the next start replaces it.
  upload_ = std::make_unique<firmware::UploadDriver>(proxy, file_);
  upload_->SetWatchdogPeriod(watchdog_period_);
  upload_->SetProgressCallback([this](const firmware::UploadProgress& p) { ShowProgress(p); });
  upload_->SetEndCallback([this](const firmware::UploadEnd& end) { OnUploadEnd(end); });
  // Here upload_mode_ is still false, so Finish does not end a session operation that was never
  // begun.
  if (upload_->Start() != firmware::UploadState::kRunning) {
    Finish();
    ShowMessage(this, "IDS_FWMSG_UPLOAD_STOPPED", ui::MB_ICONWARNING);
    return;
  }
  // Set before the buttons are updated, since EnableUploadButtons reads it.
  upload_mode_ = true;
  boot_loader_waiting_ = false;
  // A zero time lets the first progress report reach the status line without delay.
  last_status_ = {};
  Progress()->SetWindowText(LanguageText("IDC_PROGRESS_FWPROC2"));
  EnableFileControls(false);
  EnableUploadButtons();
  // The session holds the rest of the window while the upload runs.
  if (session_) session_->Begin(session::Operation::kUpload);
}

// This only asks the driver to stop. The page stays in upload mode until the driver reports the
// end through OnUploadEnd.
void CTabPageUPDATE::RequestStop() {
  if (!upload_mode_ || !upload_ || upload_->StopRequested()) return;
  upload_->RequestStop();
  EnableUploadButtons();
  emit StatusText(LanguageText("IDS_FW_STOPPING"));
}

// The driver is told, and the page itself changes only when the end callback arrives.
void CTabPageUPDATE::OnPortLost() {
  if (upload_mode_ && upload_) upload_->OnPortLost();
}

void CTabPageUPDATE::OnUploadEnd(const firmware::UploadEnd& end) {
  // Kept for the next OnUpgrade, which then skips the hook; UpdateFromImage clears it once a
  // controller is connected.
  boot_loader_waiting_ = end.boot_loader_waiting;
  Finish();
  // The status line keeps saying what holds the settings back until an upload ends well.
  if (boot_loader_waiting_) {
    emit StatusNote("IDS_FW_BOOT_LOADER_WAITING");
  } else {
    emit StatusText(QString());
  }
  if (end.state == firmware::UploadState::kCompleted) {
    // Emitted ahead of the message box, so the disconnect does not wait for the user's answer.
    emit DisconnectRequested();
    ShowMessage(this, "IDS_FWMSG_UPLOAD_COMPLETED", ui::MB_ICONINFORMATION);
  } else {
    // Never silent: the controller now waits in its boot loader for a new upload.
    ShowMessage(this, "IDS_FWMSG_UPLOAD_STOPPED", ui::MB_ICONWARNING);
  }
}

void CTabPageUPDATE::ShowProgress(const firmware::UploadProgress& p) {
  Progress()->SetPos(static_cast<int>(p.record_offset / 100));
  if (upload_->StopRequested()) return;  // the stopping note stays
  const auto now = std::chrono::steady_clock::now();
  // The bar moves with every report, but the status text changes at most once per kStatusEvery.
  if (last_status_ != std::chrono::steady_clock::time_point{} && now - last_status_ < kStatusEvery) return;
  last_status_ = now;
  // Without an estimate the time shown is 0; 125 seconds are shown as 2 and 5.
  const std::int64_t seconds = upload_->TimeLeft().value_or(std::chrono::seconds(0)).count();
  const std::string text = platform::CurrentLanguage().GetFormattedText(
      "IDS_FW_PROGRESS", {std::int64_t{p.bytes_sent}, std::int64_t{p.total}, seconds / 60, seconds % 60});
  emit StatusText(QString::fromStdString(text));
}

void CTabPageUPDATE::Finish() {
  const bool was_uploading = upload_mode_;
  // Cleared before LoadAndShow, whose button update would otherwise still see an upload running;
  // the old value is kept for the session call at the end.
  upload_mode_ = false;
  LoadAndShow(GetText(IDC_FIRMWARE_EDIT_PATH).left(kMaxPathChars));
  COrvaneProc& proxy = document_.Proxy();
  // Must follow LoadAndShow, which enables the file controls. Over a connection that is not serial
  // everything is disabled again, even with a valid file.
  if (proxy.IsConnected() && !proxy.OverSerial()) {
    EnableFileControls(false);
    Enable(IDC_FIRMWARE_BUTTON_START, false);
    Enable(IDC_FIRMWARE_BUTTON_STOP, false);
    Progress()->SetOverlayText(LanguageText("IDC_PROGRESS_FWPROC3"));
    Progress()->repaint();
  }
  // Last, so the window finds the page's buttons as they now are.
  if (was_uploading && session_) session_->End(session::Operation::kUpload);
}
