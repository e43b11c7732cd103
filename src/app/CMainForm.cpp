#include "app/CMainForm.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QAction>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "app/backup_prompt.h"
#include "app/link_notices.h"
#include "app/offline_file.h"
#include "app/report_save.h"
#include "pages/firmware/CTabPageUPDATE.h"
#include "app/configuration_transfer.h"
#include "app/controller_finder.h"
#include "config/image_proof.h"
#include "pages/CTabPageDEF.h"
#include "pages/CTabPageEXT485.h"
#include "pages/CTabPageNETWORK.h"
#include "pages/page_language.h"
#include "platform/language_texts.h"
#include "platform/options.h"
#include "pages/projector/CTabPagePROJ.h"
#include "document/CMainDoc.h"
#include "proxy/COrvaneProc.h"
#include "protocol/frame.h"
#include "protocol/orvane_messages.h"
#include "protocol/settings_image.h"
#include "registry/registry_store.h"
#include "registry/remembered_language.h"
#include "res/dialog_ids.h"
#include "res/ids_main_form.h"
#include "res/ids_update_page.h"
#include "serial/port_discovery.h"
#include "ui/app_fonts.h"
#include "ui/combo_box.h"
#include "ui/message_box.h"
#include "ui/qt_texts.h"

namespace {

constexpr const char* kTabKeys[] = {"IDD_PAGEDEF", "IDD_PAGEPROJ", "IDD_PAGENETWORK", "IDD_PAGEEXT485",
                                    "IDD_PAGEUPDATE"};

// Tab labels while no language file could be read, as the Korean dialogs' own texts.
constexpr const char* kBuiltInTabLabels[] = {"기본 설정", "프로젝터 설정", "네트워크 설정", "확장 프로토콜",
                                             "펌웨어 업그레이드"};

// Said in English when no language file gives the words for it.
constexpr char kLanguageErrorFallback[] = "The language file %1 could not be read (%2); the texts shown are unchanged.";
constexpr char kUnusableHostFallback[] = "\"%1\" can't be used as the controller's address.";

using pages::LanguageText;

}  // namespace

CMainForm::CMainForm(std::filesystem::path module_folder, CMainDoc& document, QWidget* parent)
    : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_MAIN_FORM), parent),
      module_folder_(std::move(module_folder)),
      document_(document),
      proxy_(document.Proxy()),
      session_(proxy_),
      target_([this](platform::MessageId m, platform::WParam w, platform::LParam) {
        if (m == platform::kTimerMessage) OnFormTimer(static_cast<unsigned>(w));
        return platform::LResult{0};
      }) {
  setWindowTitle(QStringLiteral("ORVANE+FORM"));
  SetText(IDC_STATIC_VERSION, QStringLiteral("V%1").arg(QString::fromLatin1(kProgramVersion)));
  SetControlFont(IDC_STATIC_VERSION, ui::BoldFont());
  // Long messages (the serial port notes) take two lines inside the status frame.
  if (QWidget* frame = Control(IDC_STATUS_FRAME)) {
    if (auto* status = ControlAs<QLabel>(IDC_STATUS_TEXT)) {
      status->setGeometry(frame->geometry().adjusted(4, 1, -4, -1));
      status_geometry_ = status->geometry();
      status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
  }

  session_.Subscribe([this](const session::Event& event) { OnSessionEvent(event); });
  proof_ = std::make_unique<config::ImageProof>(proxy_, proxy_.Memory());

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("tabs"));
  basic_ = new CTabPageDEF(document_);
  projector_ = new CTabPagePROJ(document_);
  network_ = new CTabPageNETWORK(document_);
  ext485_ = new CTabPageEXT485;
  update_ = new CTabPageUPDATE(document_);
  update_->UseSession(&session_);
  // Whoever starts or ends a long operation (the update page its upload), the form's
  // controls follow; the control that started it gets the focus back.
  session_.SubscribeOperations([this](Operation changed) {
    if (!held_ && !session_.Idle()) started_from_ = focusWidget();
    held_ = !session_.Idle();
    ApplyHold();
    FocusAfterHold(changed);
  });
  for (QWidget* page : std::initializer_list<QWidget*>{basic_, projector_, network_, ext485_, update_}) {
    page->setEnabled(true);
    tabs_->addTab(page, QString());
  }
  tabs_->setGeometry(Control(IDC_TAB_PLACEHOLDER)->geometry());
  ConnectPages();

  transfer_ = std::make_unique<ConfigurationTransfer>(
      this, proxy_,
      ConfigurationTransfer::Hooks{[this](const QString& text) { SetStatus(text); },
                                   [this](bool busy) {
                                     restore_writing_ = busy;
                                     if (busy) BeginOperation(Operation::kRestore);
                                     else EndOperation(Operation::kRestore);
                                   },
                                   [this] {
                                     network_->FillOnConnection();
                                     projector_->UpdateFromImage();
                                     basic_->UpdateFromImage();
                                   }});

  files_ = std::make_unique<OfflineFile>(
      this, document_, OfflineFile::Hooks{[this](std::function<QString()> words) { SetStatusNote(std::move(words)); },
                                         [this] { ShowDocument(); }});
  backup_ = std::make_unique<app::BackupPrompt>(this, proxy_);

  FillLanguageList();

  if (ui::ComboBox* connection = Combo(IDC_COMBO_CONNECTION)) {
    connection->ResetContent();
    connection->SetCurSel(connection->AddString(QString::fromLatin1(kSerialEntry)));
    const QString host = QString::fromStdString(platform::OptionValue("ip="));
    if (!host.isEmpty()) {
      connection->SetCurSel(connection->AddString(host));
      // Connects as soon as the program runs, as if the button had been pressed.
      QTimer::singleShot(0, this, [this] { OnCommand(IDC_BUTTON_CONNECT, ui::BN_CLICKED); });
    } else if (platform::OptionGiven("ip=")) {
      ShowUnusableHost(host);
    }
    AddFinderEntry(*connection);
  }
  // The finder is also at hand from the keyboard, wherever the focus is.
  auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
  connect(find, &QShortcut::activated, this, &CMainForm::FindControllers);
  const auto shortcut = [this](const QKeySequence& keys, bool (CMainForm::*command)()) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, command] { (this->*command)(); });
  };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), &CMainForm::OpenConfigurationFile);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &CMainForm::SaveConfigurationFile);
  shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &CMainForm::SaveConfigurationFileAs);
  // "Report..." on the form's context menu, and Ctrl+P wherever the focus is.
  report_action_ = new QAction(LanguageText("IDS_REPORT_MENU"), this);
  report_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  report_action_->setShortcutContext(Qt::WindowShortcut);
  connect(report_action_, &QAction::triggered, this, [this] { SaveReport(); });
  addAction(report_action_);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  // The enable step clears the status line; what start-up had to say comes after it.
  const QString told = StatusText();
  EnableStep();
  if (!told.isEmpty()) SetStatus(told);
}

CMainForm::~CMainForm() { proxy_.Reset(); }

// What the pages tell the form: notes for the status line, and the upload's hold on it.
void CMainForm::ConnectPages() {
  connect(projector_, &CTabPagePROJ::StatusNote, this, [this](const QString& note) { SetStatus(note); });
  // A protocol file import or export is a new action: it holds the form while it runs,
  // and the notes of earlier ones no longer apply.
  connect(projector_, &CTabPagePROJ::FileOperationChanged, this, [this](bool on) {
    if (on) {
      ClearStatus();
      BeginOperation(Operation::kProtocolFile);
    } else {
      EndOperation(Operation::kProtocolFile);
    }
  });
  connect(network_, &CTabPageNETWORK::StatusNotice, this, [this](const QString& text) { SetStatus(text); });
  // The controller moves to a fixed address just sent: the link follows it there (with the
  // port it used), as if the user had typed the address into the connection list.
  connect(network_, &CTabPageNETWORK::ConnectAtAddressRequested, this, [this](const QString& address) {
    if (!proxy_.OverNetwork()) return;
    const QString old = QString::fromStdString(proxy_.ActiveLink()->Where());
    const qsizetype colon = old.lastIndexOf(u':');
    const QString host = colon < 0 ? address : address + old.mid(colon);
    session_.Drop();
    EnableConnectionList(true);
    EnableStep();
    SetText(IDC_COMBO_CONNECTION, host);
    last_connection_choice_ = host;
    ConnectToHost(host);
  });
  connect(update_, &CTabPageUPDATE::DisconnectRequested, this,
          [this] { OnCommand(IDC_BUTTON_CONNECT, ui::BN_CLICKED); });
  connect(update_, &CTabPageUPDATE::StatusText, this, [this](const QString& text) { SetStatus(text); });
  connect(update_, &CTabPageUPDATE::StatusNote, this,
          [this](const char* key) { SetStatusNote([key] { return LanguageText(key); }); });
  // An upload replaces the firmware that holds the configuration: keep a copy first.
  update_->SetBeforeUploadHook([this] {
    if (!proxy_.IsConnected()) return true;
    const app::BackupDecision backup = backup_->BeforeErasing();
    SetStatus(backup.status);
    return backup.go_on;
  });
}

QString CMainForm::StatusText() const { return GetText(IDC_STATUS_TEXT); }

// ---- Messages -----------------------------------------------------------------------

void CMainForm::OnSessionEvent(const session::Event& event) {
  using Kind = session::Event::Kind;
  switch (event.kind) {
    case Kind::kReply:
      proof_->OnReply(event.value);
      backup_->OnReply(event.value);
      transfer_->OnReply(event.value);
      OnOrvaneRxData(event.value);
      break;
    case Kind::kTimeout:
      proof_->OnTimeout(event.value);
      backup_->OnTimeout(event.value);
      transfer_->OnTimeout(event.value);
      break;
    case Kind::kReleased:
      // Let go without an answer: not a failure. A restore moves on and its read-back decides.
      transfer_->OnReply(event.value);
      break;
    case Kind::kUnsaved:
      // The value stays on the page; the user learns that the controller may not hold it.
      SetStatus(app::UnsavedSettingText(static_cast<std::uint16_t>(event.value)));
      break;
    case Kind::kPortLost:
      update_->OnPortLost();
      if (event.ends_connection)
        EndLostConnection(QString::fromStdString(platform::CurrentLanguage().GetFormattedText(
            "IDS_SERIAL_LOST", {DevicePathOf(event.value).toStdString()})));
      break;
    case Kind::kPortDenied:
      SetStatus(QString::fromStdString(platform::CurrentLanguage().GetFormattedText(
          "IDS_SERIAL_PERMISSION", {DevicePathOf(event.value).toStdString()})));
      break;
    case Kind::kNoAnswer:
      // The link keeps asking; the status line says why nothing happens.
      SetStatus(app::NoAnswerText(proxy_.ActiveLink()->Where()));
      break;
    case Kind::kLinkLost:
      EndLostConnection(app::NetworkLostText(proxy_.ActiveLink()->Where()));
      break;
  }
}

void CMainForm::OnFormTimer(unsigned id) {
  if (id == kStatusTimerId) {
    ClearStatus();
  } else if (id == kFactoryResetFindTimerId) {
    OnFactoryResetNotFound();
  } else if (id == kFactoryResetTimerId) {
    target_.KillTimer(kFactoryResetTimerId);
    EndOperation(Operation::kFactoryReset);
    RestartSearchAfterFactoryReset();
  }
}

void CMainForm::OnOrvaneRxData(int code) {
  switch (code) {
    case protocol::kCodeFactoryReset:
      if (proxy_.IsConnected()) {
        factory_reset_pending_ = 0;
        Disconnect();
        EndOperation(Operation::kFactoryReset);
        // The controller said it is done; that stays until the search for it starts.
        target_.KillTimer(kStatusTimerId);
        SetStatus(LanguageText("IDS_MSG_FACTORY_RESET_DONE"));
      }
      break;
    case protocol::kCodeStatus:
      network_->SetStatusPicture();
      break;
    case protocol::kCodeImage:
      // Only a link that can carry the connection makes one: a reply posted by a link
      // that is gone, or read from a port that has been closed, is stale.
      if (!proxy_.IsConnected() && proxy_.HasLiveLink() && !proof_->IsRunning()) ProveConnection();
      break;
    default:
      break;
  }
}

void CMainForm::OnCommand(int id, ui::Notification code) {
  // Return reaches here without the widget: a held form takes nothing but Stop.
  if (!session_.Idle() && id != IDC_BUTTON_STOP) return;
  if (id == IDC_BUTTON_CONNECT && code == ui::BN_CLICKED) {
    OnConnectButton();
  } else if (id == IDC_BUTTON_FACTORYRESET && code == ui::BN_CLICKED) {
    OnFactoryResetButton();
  } else if (id == IDC_BUTTON_SAVE && code == ui::BN_CLICKED) {
    if (!session_.Idle()) return;
    ClearStatus();  // a new action: earlier notes are no longer about the present
    BeginOperation(Operation::kExport);
    transfer_->Export();
    EndOperation(Operation::kExport);
  } else if (id == IDC_BUTTON_LOAD && code == ui::BN_CLICKED) {
    if (!session_.Idle()) return;
    // Held from the file dialog on: the preview and the writes that follow are one action.
    ClearStatus();
    BeginOperation(Operation::kRestore);
    transfer_->Import();
    if (!transfer_->IsRestoring()) EndOperation(Operation::kRestore);
  } else if (id == IDC_BUTTON_OPENFILE && code == ui::BN_CLICKED) {
    OpenConfigurationFile();
  } else if (id == IDC_BUTTON_SAVEFILE && code == ui::BN_CLICKED) {
    SaveConfigurationFile();
  } else if (id == IDC_BUTTON_STOP && code == ui::BN_CLICKED) {
    if (session_.Running() == Operation::kRestore) transfer_->Stop();
  } else if (id == IDC_COMBO_CONNECTION && code == ui::CBN_SELCHANGE) {
    OnConnectionChoice();
  } else if (id == IDC_COMBO_LANGUAGE && code == ui::CBN_SELCHANGE) {
    if (ui::ComboBox* list = Combo(IDC_COMBO_LANGUAGE); list && list->GetCurSel() != ui::CB_ERR)
      ApplyLanguage(list->GetLBText(list->GetCurSel()));
  }
}

// ---- Connecting ---------------------------------------------------------------------

void CMainForm::OnConnectButton() {
  // What the user does now replaces a search still due after a factory reset.
  target_.KillTimer(kFactoryResetTimerId);
  target_.KillTimer(kFactoryResetFindTimerId);
  reset_sent_over_serial_ = false;
  ConnectOrDisconnect();
}

void CMainForm::ConnectOrDisconnect() {
  factory_reset_pending_ = 0;
  proof_->Cancel();
  if (proxy_.IsConnected()) {
    Disconnect();
    return;
  }
  if (proxy_.ActiveLink() != nullptr) {
    // Cancels the search or the connection request. A serial link that is neither
    // searching nor connected is of no use either, so it goes too.
    session_.Drop();
    EnableConnectionList(true);
    ClearStatus();
    return;
  }
  if (!MayConnect()) return;
  const QString choice = GetText(IDC_COMBO_CONNECTION);
  if (choice.compare(QString::fromLatin1(kSerialEntry), Qt::CaseInsensitive) == 0) {
    EnableConnectionList(false);
    StartSearch();
  } else {
    ConnectToHost(choice);
  }
}

void CMainForm::Disconnect() {
  session_.Drop();
  EnableConnectionList(true);
  EnableStep();
  SetStatus(LanguageText("IDS_MSG_DISCONNECT"));
  target_.SetTimer(kStatusTimerId, std::chrono::milliseconds(kStatusClearMs));
}

// ---- Finding controllers -----------------------------------------------------------

namespace {
constexpr int kFinderEntryRole = Qt::UserRole + 7;
}

// The connection list's last entry opens the finder; it is never a connection itself.
void CMainForm::AddFinderEntry(ui::ComboBox& list) {
  list.addItem(LanguageText("IDS_FINDER_ENTRY"));
  list.setItemData(list.count() - 1, true, kFinderEntryRole);
}

void CMainForm::ShowFinderEntryText() {
  ui::ComboBox* list = Combo(IDC_COMBO_CONNECTION);
  if (list == nullptr) return;
  const int entry = list->findData(true, kFinderEntryRole);
  if (entry >= 0) list->setItemText(entry, LanguageText("IDS_FINDER_ENTRY"));
}

void CMainForm::OnConnectionChoice() {
  ui::ComboBox* list = Combo(IDC_COMBO_CONNECTION);
  if (list == nullptr || !list->itemData(list->currentIndex(), kFinderEntryRole).toBool()) {
    last_connection_choice_ = GetText(IDC_COMBO_CONNECTION);
    return;
  }
  // The choice goes back to what it was; the finder opens once the list has closed.
  const int previous = list->FindStringExact(-1, last_connection_choice_);
  list->SetCurSel(previous >= 0 ? previous : 0);
  QTimer::singleShot(0, this, &CMainForm::FindControllers);
}

// Only while no link is up and nothing runs: the finder's own socket would otherwise
// meet the connection's controller as busy, and its result could not be used.
void CMainForm::FindControllers() {
  if (!session_.Idle() || proxy_.ActiveLink() != nullptr) return;
  ControllerFinder finder(this);
  if (finder.exec() != QDialog::Accepted) return;
  if (finder.ChoseSerial()) {
    // The serial search asks every port; the one just found answers it.
    if (ui::ComboBox* list = Combo(IDC_COMBO_CONNECTION)) list->SetCurSel(0);
    last_connection_choice_ = QString::fromLatin1(kSerialEntry);
    ConnectOrDisconnect();
    return;
  }
  const QString host = finder.ChosenHost();
  if (host.isEmpty() || !MayConnect()) return;
  if (ui::ComboBox* list = Combo(IDC_COMBO_CONNECTION)) {
    if (list->FindStringExact(-1, host) == ui::CB_ERR) list->insertItem(list->count() - 1, host);
    list->SetCurSel(list->FindStringExact(-1, host));
    last_connection_choice_ = host;
  }
  ConnectToHost(host);
}

bool CMainForm::ConnectToHost(const QString& host) {
  if (host.isEmpty()) {
    ShowUnusableHost(host);
    return false;
  }
  if (ui::ComboBox* list = Combo(IDC_COMBO_CONNECTION); list && list->FindStringExact(-1, host) == ui::CB_ERR) {
    const int finder_entry = list->findData(true, kFinderEntryRole);
    list->insertItem(finder_entry >= 0 ? finder_entry : list->count(), host);
  }
  // A broadcast address would reach every controller that hears it: the window talks
  // only to the one that answered there, or the one the user picks.
  const app::BroadcastChoice choice = app::ChooseBroadcastHost(this, host, broadcast_finder_);
  if (!choice.host) {
    ShowConnectButtonText();
    if (!choice.note.isEmpty()) SetStatus(choice.note);
    return false;
  }
  if (*choice.host != host) {
    if (!ConnectToHost(*choice.host)) return false;
    SetStatus(choice.note);
    return true;
  }
  // A host that can't be used (bad port, name that does not resolve) is told; the link
  // stays until the next press of the button.
  if (!session_.ConnectTo(host.toStdString())) {
    ShowConnectButtonText();
    ShowUnusableHost(host);
    return false;
  }
  EnableConnectionList(false);
  SetStatus(LanguageText("IDS_MSG_TCPSEARCH"));
  return true;
}

// The search cycles through the ports until one answers or the user presses the button.
void CMainForm::StartSearch() {
  // The search's message stays; an earlier message's clearing must not take it away.
  target_.KillTimer(kStatusTimerId);
  SetStatus(LanguageText("IDS_MSG_SEARCH"));
  session_.Search();
  ShowConnectButtonText();
}

// A single read may carry damage the 7-bit checksums cannot see: nothing is shown or
// written until a second read agrees with the first (or a third with one of them).
void CMainForm::ProveConnection() {
  // The port that answered carries the connection; the search ends.
  if (proxy::Link* link = proxy_.ActiveLink()) link->StopSearch();
  proof_->SetRetries(proxy_.Retries());
  proof_->Start([this](config::ProofOutcome outcome) { OnProofFinished(outcome); });
}

void CMainForm::OnProofFinished(config::ProofOutcome outcome) {
  if (outcome == config::ProofOutcome::kProven && proxy_.HasLiveLink()) {
    OnConnection();
    return;
  }
  EndLostConnection(LanguageText(outcome == config::ProofOutcome::kDisagree ? "IDS_MSG_READS_DISAGREE"
                                                                            : "IDS_MSG_NO_SECOND_READ"));
}

// The first image reply of a connection, proven.
void CMainForm::OnConnection() {
  session_.Connected();
  // The file edited until now goes to this controller or is closed, and the pages show
  // the controller from here on; or the user goes back to the file, without the controller.
  std::optional<config::Configuration> to_write;
  if (!TakeFileForController(&to_write)) {
    Disconnect();
    return;
  }
  update_->UpdateFromImage();
  network_->FillOnConnection();
  projector_->UpdateFromImage();
  basic_->UpdateFromImage();
  EnableStep();
  target_.KillTimer(kFactoryResetFindTimerId);
  if (to_write) WriteToController(*to_write);
  // Asked once the window shows what the reset would replace.
  if (factory_reset_pending_) {
    factory_reset_pending_ = 0;
    const app::BackupDecision backup = backup_->BeforeErasing();
    SetStatus(backup.status);
    const int answer =
        !backup.go_on ? ui::IDNO
                      : ui::MessageBoxWithCaptionLine(this, LanguageText("IDC_MSG_FACTORYRESET"), ui::MB_YESNO | ui::MB_ICONQUESTION);
    if (answer == ui::IDYES && proxy_.IsConnected()) SendFactoryReset();
  }
  emit Connected();
}

// Pages are usable only once a controller has answered: its firmware version is known
// from an image reply, and a reset clears it again.
void CMainForm::EnableStep() {
  const bool answered = ControllerAnswered();
  if (!answered) transfer_->Cancel();
  tabs_->setTabVisible(kTabExt485, false);
  for (QWidget* child : basic_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    child->setEnabled(answered || document_.IsFile());
  ApplyHold();
  // A connection that ends greys the pages: the focus must not stay lost in them.
  if (QWidget* focus = focusWidget(); focus == nullptr || !focus->isEnabled()) FocusAfterHold(session_.Running());
  basic_->UpdateFromImage();
  ClearStatus();
}

// ---- The one long operation ---------------------------------------------------------

// Also called again by the running operation when it moves on (a restore's writes start
// after its preview), so what it needs shows.
void CMainForm::BeginOperation(Operation operation) {
  session_.Begin(operation);
}

void CMainForm::EndOperation(Operation operation) {
  session_.End(operation);
}

bool CMainForm::ControllerAnswered() const {
  // An image still being proven is not shown.
  return !document_.IsFile() && proxy_.Info()[protocol::kInfoFirmwareVersion] != 0 && !proof_->IsRunning();
}

void CMainForm::ApplyHold() {
  const bool answered = ControllerAnswered();
  const bool editable = answered || document_.IsFile();
  const bool held = !session_.Idle();
  const bool uploading = session_.Running() == Operation::kUpload;
  // The projector page runs its own file dialogs and boxes; only the rest is held.
  const bool own_page = uploading || session_.Running() == Operation::kProtocolFile;
  const bool restoring = session_.Running() == Operation::kRestore && restore_writing_;
  // A controller left in its boot loader by a stopped upload takes nothing but a new one.
  const bool settings_usable = !held && !update_->BootLoaderWaiting();
  Show(IDC_BUTTON_SAVE, answered);
  Show(IDC_BUTTON_LOAD, answered);
  for (int id : {IDC_BUTTON_SAVE, IDC_BUTTON_LOAD}) Enable(id, answered && settings_usable);
  // The file's buttons stand where those are while no controller has answered.
  Show(IDC_BUTTON_OPENFILE, !answered);
  Show(IDC_BUTTON_SAVEFILE, !answered);
  Enable(IDC_BUTTON_OPENFILE, !answered && !held);
  Enable(IDC_BUTTON_SAVEFILE, document_.IsFile() && !held);
  Enable(IDC_BUTTON_FACTORYRESET, settings_usable);
  for (int id : {IDC_BUTTON_CONNECT, IDC_COMBO_LANGUAGE}) Enable(id, !held);
  Enable(IDC_COMBO_CONNECTION, connection_list_free_ && !held);
  // The update page stays reachable during its own upload, for its Stop button.
  tabs_->setEnabled(editable && (!held || own_page));
  tabs_->tabBar()->setEnabled(!held);
  for (QWidget* page : std::initializer_list<QWidget*>{basic_, network_, ext485_}) page->setEnabled(settings_usable);
  projector_->setEnabled(settings_usable || session_.Running() == Operation::kProtocolFile);
  update_->setEnabled(!held || uploading);
  Show(IDC_BUTTON_STOP, restoring);
  Enable(IDC_BUTTON_STOP, restoring);
  // The Stop button sits at the end of the status frame: the text makes room for it.
  if (QWidget* status = Control(IDC_STATUS_TEXT); status && status_geometry_.isValid()) {
    QRect room = status_geometry_;
    if (restoring) room.setRight(Control(IDC_BUTTON_STOP)->geometry().left() - 4);
    status->setGeometry(room);
  }
}

// Focus never rests on a disabled button, nor on one that Return would start something
// else with: during an operation it goes to that operation's Stop, afterwards back to
// where the user was.
void CMainForm::FocusAfterHold(Operation changed) {
  QWidget* target = nullptr;
  switch (session_.Running()) {
    case Operation::kUpload:
      target = update_->Control(IDC_FIRMWARE_BUTTON_STOP);
      break;
    case Operation::kRestore:
      if (restore_writing_) target = Control(IDC_BUTTON_STOP);
      break;
    case Operation::kNone:
      if (changed == Operation::kUpload && tabs_->currentWidget() == update_ &&
          update_->IsEnabled(IDC_FIRMWARE_BUTTON_START)) {
        target = update_->Control(IDC_FIRMWARE_BUTTON_START);
      } else if (started_from_ && started_from_->isEnabled() && started_from_->isVisible()) {
        target = started_from_;
      } else if (IsShown(IDC_BUTTON_LOAD) && IsEnabled(IDC_BUTTON_LOAD)) {
        target = Control(IDC_BUTTON_LOAD);
      }
      break;
    default:
      target = focusWidget();  // an operation without Stop: stay where the user is
      break;
  }
  if (target == nullptr || !target->isEnabled())
    target = tabs_->isEnabled() ? static_cast<QWidget*>(tabs_) : Control(IDC_BUTTON_CONNECT);
  if (target->isEnabled()) {
    target->setFocus(Qt::OtherFocusReason);
  } else {
    // Held without a Stop of its own (an export, a factory reset): Return then has
    // nothing to press.
    setFocus(Qt::OtherFocusReason);
  }
}

// The list is free exactly while no link is in use, and then the button connects;
// otherwise it ends the link (a connection or a search), and says so.
void CMainForm::EnableConnectionList(bool enable) {
  connection_list_free_ = enable;
  Enable(IDC_COMBO_CONNECTION, enable && session_.Idle());
  ShowConnectButtonText();
}

void CMainForm::ShowConnectButtonText() {
  const bool linked = proxy_.ActiveLink() != nullptr;
  const QString text = linked ? LanguageText("IDS_BUTTON_DISCONNECT") : LanguageText("IDC_BUTTON_CONNECT");
  if (!text.isEmpty()) SetText(IDC_BUTTON_CONNECT, text);
}

// ---- Factory reset ------------------------------------------------------------------

void CMainForm::OnFactoryResetButton() {
  if (proxy_.IsConnected()) {
    if (ConfirmFactoryReset()) SendFactoryReset();
    return;
  }
  if (!MayConnect()) return;
  proof_->Cancel();
  // Find the controller first, over the connection chosen in the list; the question
  // comes when it has answered, and the search has a deadline.
  const QString choice = GetText(IDC_COMBO_CONNECTION);
  factory_reset_pending_ = 1;
  target_.SetTimer(kFactoryResetFindTimerId, factory_reset_find_deadline_);
  if (choice.compare(QString::fromLatin1(kSerialEntry), Qt::CaseInsensitive) == 0) {
    EnableConnectionList(false);
    StartSearch();
  } else if (!ConnectToHost(choice)) {
    // The host can't be used: what was wrong with it stays on the status line.
    factory_reset_pending_ = 0;
    target_.KillTimer(kFactoryResetFindTimerId);
  }
}

// Nothing answered the search for the controller to reset: it ends, and says so.
void CMainForm::OnFactoryResetNotFound() {
  target_.KillTimer(kFactoryResetFindTimerId);
  if (!factory_reset_pending_ || proxy_.IsConnected()) return;
  factory_reset_pending_ = 0;
  proof_->Cancel();
  session_.Drop();
  EnableConnectionList(true);
  EnableStep();
  SetStatus(LanguageText("IDS_MSG_FACTORY_RESET_NOT_FOUND"));
}

// One click used to erase the controller: now its configuration is saved first and the
// user says yes to a question that names the backup.
bool CMainForm::ConfirmFactoryReset() {
  const app::BackupDecision backup = backup_->BeforeErasing();
  SetStatus(backup.status);
  if (!backup.go_on) return false;
  if (backup.path.isEmpty()) return true;  // the user chose to go on without a backup
  const QString text = QString::fromStdString(
      platform::CurrentLanguage().GetFormattedText("IDS_MSG_FACTORYRESET_BACKUP", {backup.path.toStdString()}));
  const int answer = ui::MessageBoxWithCaptionLine(this, text, ui::MB_YESNO | ui::MB_ICONQUESTION);
  return answer == ui::IDYES && proxy_.IsConnected();
}

void CMainForm::SendFactoryReset() {
  protocol::SendFactoryReset(&proxy_);
  reset_sent_over_serial_ = proxy_.OverSerial();
  // Until the controller has restarted, nothing else may reach it.
  BeginOperation(Operation::kFactoryReset);
  target_.SetTimer(kFactoryResetTimerId, std::chrono::milliseconds(kFactoryResetRestartMs));
}

// The controller restarts with its factory settings; look for it again. Without an
// acknowledgement the old connection is dropped first, so the next image reply counts as
// a new connection instead of being ignored.
void CMainForm::RestartSearchAfterFactoryReset() {
  if (!reset_sent_over_serial_) return;
  reset_sent_over_serial_ = false;
  if (proxy_.OverSerial() && !proxy_.IsConnected() && proxy_.ActiveLink()->IsSearching()) return;
  if (proxy_.OverNetwork()) return;
  proof_->Cancel();
  session_.Drop();  // the old connection goes before the search starts afresh
  EnableStep();
  EnableConnectionList(false);
  StartSearch();
}

// ---- The serial port on Linux -------------------------------------------------------

void CMainForm::EndLostConnection(const QString& why) {
  proof_->Cancel();
  target_.KillTimer(kFactoryResetTimerId);
  EndOperation(Operation::kFactoryReset);
  reset_sent_over_serial_ = false;
  factory_reset_pending_ = 0;
  session_.Drop();
  EnableConnectionList(true);
  EnableStep();
  // Stays until the next connection attempt, so the user sees why the pages went grey.
  SetStatus(why);
}

QString CMainForm::DevicePathOf(int port) const {
  if (const proxy::Link* link = proxy_.ActiveLink(); link && link->PortNumber() == port && !link->Where().empty())
    return QString::fromStdString(link->Where());
  const std::string path = serial::PortDevicePath(port);
  return path.empty() ? QString::number(port) : QString::fromStdString(path);
}

// ---- Languages ----------------------------------------------------------------------

void CMainForm::FillLanguageList() {
  ui::ComboBox* list = Combo(IDC_COMBO_LANGUAGE);
  if (list == nullptr) return;
  list->ResetContent();
  for (const platform::LanguageEntry& entry : platform::ListLanguageFiles(platform::LanguageFolder(module_folder_)))
    list->AddString(QString::fromStdString(entry.name));
  const QString remembered =
      QString::fromStdString(registry::ReadRememberedLanguage(registry::DefaultStorePath()));
  const int index = list->FindStringExact(-1, remembered);
  // Without a file for the remembered language the dialog texts stay until the user picks
  // one; the attempt says which file is missing.
  if (index == ui::CB_ERR) {
    ApplyLanguage(remembered);
    return;
  }
  list->SetCurSel(index);
  ApplyLanguage(list->GetLBText(index));
}

bool CMainForm::ApplyLanguage(const QString& name) {
  const std::string language = name.toStdString();
  const std::filesystem::path file =
      platform::FindLanguageFile(platform::LanguageFolder(module_folder_), language);
  // Read once: a file that can't be read leaves the texts shown as they are, and is not
  // remembered as the choice.
  if (const std::error_code error = platform::CurrentLanguage().SetCurrentFile(file)) {
    if (ui::ComboBox* list = Combo(IDC_COMBO_LANGUAGE))
      list->SetCurSel(applied_language_.isEmpty() ? -1 : list->FindStringExact(-1, applied_language_));
    if (applied_language_.isEmpty()) {
      for (int tab = 0; tab < tabs_->count(); ++tab) tabs_->setTabText(tab, QString::fromUtf8(kBuiltInTabLabels[tab]));
    }
    ShowLanguageError(file, error);
    return false;
  }
  applied_language_ = name;
  registry::RememberLanguage(registry::DefaultStorePath(), language);
  ui::UseQtTextsOf(LanguageText("IDS_LOCALE"));
  pages::ApplyTemplateTexts(*this);
  ShowConnectButtonText();
  ShowFinderEntryText();
  if (report_action_ != nullptr) report_action_->setText(LanguageText("IDS_REPORT_MENU"));
  for (int tab = 0; tab < tabs_->count(); ++tab) tabs_->setTabText(tab, LanguageText(kTabKeys[tab]));
  basic_->ApplyLanguage();
  network_->ApplyLanguage();
  projector_->ApplyLanguage();
  ext485_->ApplyLanguage();
  update_->ApplyLanguage();
  ShowFirmwareNote();
  if (status_words_) SetStatusNote(status_words_);
  return true;
}

void CMainForm::ShowLanguageError(const std::filesystem::path& file, const std::error_code& error) {
  const std::string path = file.string();
  const std::string why = platform::DescribeLanguageError(error);
  // In the language still shown, when its file has the words; in English otherwise.
  QString text;
  if (!applied_language_.isEmpty())
    text = QString::fromStdString(platform::CurrentLanguage().GetFormattedText("IDS_MSG_LANGUAGE_ERROR", {path, why}));
  if (text.isEmpty())
    text = QString::fromUtf8(kLanguageErrorFallback).arg(QString::fromStdString(path), QString::fromStdString(why));
  SetStatus(text);
}

void CMainForm::ShowUnusableHost(const QString& host) {
  QString text = QString::fromStdString(
      platform::CurrentLanguage().GetFormattedText("IDS_MSG_BADHOST", {host.toStdString()}));
  if (text.isEmpty()) text = QString::fromUtf8(kUnusableHostFallback).arg(host);
  SetStatus(text);
}

// ---- Status line --------------------------------------------------------------------

void CMainForm::SetStatus(const QString& text) {
  status_words_ = {};
  SetTextColor(IDC_STATUS_TEXT, Qt::black);
  SetText(IDC_STATUS_TEXT, text);
  if (QWidget* status = Control(IDC_STATUS_TEXT)) status->setToolTip(text);
}

void CMainForm::SetStatusNote(std::function<QString()> words) {
  SetStatus(words());
  status_words_ = std::move(words);
}

void CMainForm::ClearStatus() {
  target_.KillTimer(kStatusTimerId);
  SetStatus(QString());
}

// ---- A configuration file without a controller ---------------------------------------

bool CMainForm::OpenConfigurationFile() {
  if (!session_.Idle() || ControllerAnswered()) return false;
  return files_->Open();
}

bool CMainForm::OpenConfigurationFile(const QString& path) {
  if (!session_.Idle() || ControllerAnswered() || !files_->MaySetAside()) return false;
  return files_->OpenPath(path);
}

bool CMainForm::SaveConfigurationFile() { return session_.Idle() && files_->Save(); }

bool CMainForm::SaveConfigurationFileAs() { return session_.Idle() && files_->SaveAs(); }

bool CMainForm::SaveReport() {
  return session_.Idle() &&
         app::SaveReport(this, document_, [this](const QString& text) { SetStatus(text); });
}

bool CMainForm::MayClose() { return files_->MaySetAside(); }

bool CMainForm::MayConnect() { return files_->MaySetAside(); }

void CMainForm::ShowDocument() {
  update_->UpdateFromImage();
  network_->FillOnConnection();
  projector_->UpdateFromImage();
  basic_->UpdateFromImage();
  EnableStep();
  ShowFirmwareNote();
}

// Settings can be edited without a controller; firmware can't be.
void CMainForm::ShowFirmwareNote() {
  if (document_.IsFile()) update_->SetText(IDC_FIRMWARE_STATIC_INFO2, LanguageText("IDS_FW_NEEDS_CONTROLLER"));
}

bool CMainForm::TakeFileForController(std::optional<config::Configuration>* to_write) {
  if (!document_.IsFile()) return true;
  const std::string name = QFileInfo(document_.FilePath()).fileName().toStdString();
  const int answer = ui::MessageBoxWithCaptionLine(
      this, QString::fromStdString(platform::CurrentLanguage().GetFormattedText("IDS_MSG_FILE_TO_CONTROLLER", {name})),
      ui::MB_YESNO | ui::MB_ICONQUESTION);
  if (answer == ui::IDYES) {
    *to_write = document_.ToConfiguration();
  } else if (!files_->MaySetAside()) {
    // Changed while the search ran: the user keeps them, and the file.
    return false;
  }
  document_.CloseFile();
  return true;
}

void CMainForm::WriteToController(const config::Configuration& file) {
  if (!session_.Idle() || !proxy_.IsConnected()) return;
  ClearStatus();
  BeginOperation(Operation::kRestore);
  transfer_->Apply(file);
  if (!transfer_->IsRestoring()) EndOperation(Operation::kRestore);
}
