#pragma once
// The program's only screen: the five settings pages in a tab control, the connection
// list with its connect/disconnect button and status line, factory reset and the
// language list. It chooses the transport, receives every message of the links and the
// proxy, fills the pages when a controller's configuration has been read, and enables
// them only while a controller has answered.
#include <QPointer>
#include <QRect>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <system_error>
#include <memory>
#include <optional>

#include "app/broadcast_choice.h"
#include "config/configuration_file.h"

#include "orvane_version.h"
#include "platform/message_target.h"
#include "session/controller_session.h"
#include "ui/template_dialog.h"

class QTabWidget;
class CTabPageDEF;
class CTabPageEXT485;
class CTabPageNETWORK;
class CTabPagePROJ;
class CTabPageUPDATE;
class ConfigurationTransfer;
class OfflineFile;
class CMainDoc;
class COrvaneProc;
namespace app {
class BackupPrompt;
}
namespace config {
class ImageProof;
enum class ProofOutcome;
}

class QAction;

class CMainForm : public ui::TemplateDialog {
  Q_OBJECT
 public:
  // Tab order; the extended-protocol tab is never shown.
  enum Tab { kTabBasic = 0, kTabProjector = 1, kTabNetwork = 2, kTabExt485 = 3, kTabUpdate = 4 };

  static constexpr unsigned kStatusTimerId = 1012;        // clears the disconnect message
  static constexpr unsigned kFactoryResetTimerId = 1033;  // looks for the restarted controller
  static constexpr unsigned kFactoryResetFindTimerId = 1034;  // gives up finding the controller
  static constexpr int kStatusClearMs = 2000;
  // How long a factory reset while idle looks for the controller before it gives up.
  static constexpr std::chrono::milliseconds kFactoryResetFindDeadline{15000};
  static constexpr int kFactoryResetRestartMs = 4000;
  static constexpr char kSerialEntry[] = "SERIAL";
  static constexpr char kProgramVersion[] = ORVANE_VERSION;

  // `module_folder` holds language/utility with the language files. The form shows and
  // edits `document` and reaches the controller through its proxy; both outlive it.
  CMainForm(std::filesystem::path module_folder, CMainDoc& document, QWidget* parent = nullptr);
  ~CMainForm() override;

  QTabWidget* Tabs() const { return tabs_; }
  CTabPageDEF* BasicPage() const { return basic_; }
  CTabPagePROJ* ProjectorPage() const { return projector_; }
  CTabPageNETWORK* NetworkPage() const { return network_; }
  CTabPageEXT485* Ext485Page() const { return ext485_; }
  CTabPageUPDATE* UpdatePage() const { return update_; }
  // Where the controller's notices go (the session's).
  platform::WindowHandle Handle() const { return session_.Notices(); }
  CMainDoc& Document() const { return document_; }
  COrvaneProc& Proxy() const { return proxy_; }

  // The long operations that hold the form while they run. One at a time: each disables
  // everything that talks to the controller or replaces the image until it ends.
  using Operation = session::Operation;
  Operation RunningOperation() const { return session_.Running(); }
  session::ControllerSession& Session() { return session_; }

  QString StatusText() const;
  ConfigurationTransfer& Transfer() const { return *transfer_; }
  // Who answers at a broadcast address; tests answer instead of the network.
  void SetBroadcastFinder(app::BroadcastFinder finder) { broadcast_finder_ = std::move(finder); }
  bool IsFactoryResetPending() const { return factory_reset_pending_ != 0; }
  // Tests shorten the search of a factory reset while idle with this.
  void SetFactoryResetFindDeadline(std::chrono::milliseconds deadline) { factory_reset_find_deadline_ = deadline; }
  // Makes `name` the current language, remembers it and sets every localised text.
  // A language whose file can't be read changes nothing but the status line, which says
  // why; false then.
  bool ApplyLanguage(const QString& name);

  // A configuration file edited with no controller (the buttons, Ctrl+O, Ctrl+S and
  // Ctrl+Shift+S reach the same). Opening asks first about unsaved changes; it is not
  // offered while a controller is connected.
  bool OpenConfigurationFile();
  bool OpenConfigurationFile(const QString& path);
  bool SaveConfigurationFile();
  bool SaveConfigurationFileAs();
  // "Report..." (Ctrl+P): the commissioning report of the controller shown or the file open.
  bool SaveReport();
  // Before the window closes: unsaved changes of the file are asked about. False keeps it.
  bool MayClose();

 signals:
  // The first image reply of a connection has been shown.
  void Connected();

 protected:
  void OnCommand(int id, ui::Notification code) override;

 private:
  // The link's replies, time-outs and notices, as the session tells them.
  void OnSessionEvent(const session::Event& event);
  void OnFormTimer(unsigned id);
  void OnOrvaneRxData(int code);

  void OnConnectButton();
  void ConnectOrDisconnect();
  void Disconnect();
  bool ConnectToHost(const QString& host);  // false when the host can't be used
  void StartSearch();
  void OnFactoryResetButton();
  void SendFactoryReset();
  void RestartSearchAfterFactoryReset();
  void OnFactoryResetNotFound();
  bool ConfirmFactoryReset();
  void BeginOperation(Operation operation);
  void EndOperation(Operation operation);
  // Enables the form's controls as the connection and the running operation allow.
  void ApplyHold();
  void FocusAfterHold(Operation changed);
  void EnableConnectionList(bool enable);
  void AddFinderEntry(ui::ComboBox& list);
  void ShowFinderEntryText();
  void OnConnectionChoice();
  void FindControllers();
  void ShowConnectButtonText();
  // The first image reply: the pages wait until a second read agrees with it.
  void ProveConnection();
  void OnProofFinished(config::ProofOutcome outcome);
  void OnConnection();
  void EnableStep();
  void ConnectPages();
  // Fills every page from the document, after a file was opened or closed.
  void ShowDocument();
  void ShowFirmwareNote();
  // A link may be made only once the file's unsaved changes are dealt with.
  bool MayConnect();
  // A file open when a controller answers: the user writes it to the controller (its
  // configuration in `to_write`, the file closed) or closes it, after the question about
  // unsaved changes. False when the user goes back to the file instead.
  bool TakeFileForController(std::optional<config::Configuration>* to_write);
  // The restore preview, then the writes of the settings the user keeps checked.
  void WriteToController(const config::Configuration& file);
  bool ControllerAnswered() const;
  // Resets a connection whose controller is gone and says why on the status line.
  void EndLostConnection(const QString& why);

  void FillLanguageList();
  void ShowLanguageError(const std::filesystem::path& file, const std::error_code& error);
  void ShowUnusableHost(const QString& host);
  void SetStatus(const QString& text);
  // A note built from the language's words, built again when the language changes.
  void SetStatusNote(std::function<QString()> words);
  void ClearStatus();
  QString DevicePathOf(int port) const;

  const std::filesystem::path module_folder_;
  CMainDoc& document_;
  COrvaneProc& proxy_;
  session::ControllerSession session_;
  platform::MessageTarget target_;
  std::function<QString()> status_words_;  // empty when the status line shows a fixed text
  QTabWidget* tabs_ = nullptr;
  CTabPageDEF* basic_ = nullptr;
  CTabPagePROJ* projector_ = nullptr;
  CTabPageNETWORK* network_ = nullptr;
  CTabPageEXT485* ext485_ = nullptr;
  CTabPageUPDATE* update_ = nullptr;
  QString last_connection_choice_ = QString::fromLatin1(kSerialEntry);
  bool restore_writing_ = false;
  QPointer<QWidget> started_from_;
  bool held_ = false;  // a long operation held the form when the session last told
  QRect status_geometry_;  // the status line's place while no Stop button shares it  // had the focus when the running operation began  // past the preview: the restore's writes are under way
  // The connection list takes a host or SERIAL only while no link is in use.
  bool connection_list_free_ = true;
  int factory_reset_pending_ = 0;
  std::chrono::milliseconds factory_reset_find_deadline_ = kFactoryResetFindDeadline;
  // A factory reset went out over the serial link: the controller restarts, so the
  // search starts again when the reset timer fires.
  bool reset_sent_over_serial_ = false;
  // The language whose texts are shown; empty until one has been applied.
  QString applied_language_;
  std::unique_ptr<ConfigurationTransfer> transfer_;  // buttons 1031 and 1032
  QAction* report_action_ = nullptr;                // on the form's context menu, Ctrl+P
  std::unique_ptr<OfflineFile> files_;               // buttons 1035 and 1036
  std::unique_ptr<app::BackupPrompt> backup_;     // before a factory reset or an upload
  app::BroadcastFinder broadcast_finder_ = app::DefaultBroadcastFinder();
  std::unique_ptr<config::ImageProof> proof_;     // of the image a connection starts with
};
