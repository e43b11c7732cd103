/*
 * Searches serial ports and networks for controllers and lets the user choose one to connect to.
 * StartScan turns the typed networks into addresses and creates a Scan, whose thread probes the
 * serial ports first and the network after. Results travel back as queued calls, so the table and
 * the other widgets are touched only on the dialog's thread. Each call carries the generation of
 * its scan and is dropped when the dialog has moved on to another. ChooseRow stores the chosen
 * host or the serial flag, stops the scan and accepts the dialog.
 */
#include "app/controller_finder.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstring>
#include <thread>

#include "network/controller_scan.h"
#include "network/scan_summary.h"
#include "network/scan_targets.h"
#include "pages/page_language.h"
#include "platform/language_texts.h"
#include "serial/port_inventory.h"

namespace {

using pages::LanguageText;

QString FinderText(std::string_view key, const std::string& argument) {
  return QString::fromStdString(platform::CurrentLanguage().GetFormattedText(key, {argument}));
}

// The typed network, or the machine's own when the field is empty.
std::optional<std::vector<network::Ipv4Network>> NetworksFrom(const QString& typed, QString& problem) {
  std::vector<network::Ipv4Network> networks;
  // Several networks may be typed with blanks between them, and simplified() folds longer gaps.
  // One word that does not parse refuses the whole entry, so a scan never silently leaves out a
  // network.
  const QStringList words = typed.simplified().split(' ', Qt::SkipEmptyParts);
  for (const QString& word : words) {
    std::string error;
    const auto parsed = network::ParseScanNetwork(word.toStdString(), error);
    if (!parsed) {
      problem = FinderText("IDS_FINDER_BAD_NETWORK", word.toStdString());
      return std::nullopt;
    }
    networks.push_back(*parsed);
  }
  if (words.isEmpty()) {
    // Reached only with an empty field; a typed network is never widened by the machine's own.
    networks = network::LocalNetworks();
    if (networks.empty()) {
      problem = LanguageText("IDS_FINDER_NO_NETWORK");
      return std::nullopt;
    }
  }
  return networks;
}

}  // namespace

// One scan on a thread of its own; what it finds reaches the dialog on the dialog's
// thread. Destroying it stops the scan and waits for the thread.
class ControllerFinder::Scan {
 public:
  // The thread is started last, once the pipe, the addresses and the options it reads are in
  // place. It reaches the dialog through queued calls alone, and the generation is compared inside
  // them, on the thread that changes it.
  Scan(ControllerFinder* finder, int generation, std::vector<std::uint32_t> addresses, quint16 port)
      : addresses_(std::move(addresses)) {
    // The read end becomes readable when the scan is to stop. If no pipe can be made, both ends
    // stay -1, Stopped() keeps answering false and the destructor waits until the scan has run its
    // course.
    if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
    options_.port = port;
    options_.interrupt_fd = stop_pipe_[0];
    QPointer<ControllerFinder> target(finder);
    options_.on_found = [target, generation](const network::ScannedController& controller) {
      QMetaObject::invokeMethod(target, [target, generation, controller] {
        if (target && target->generation_ == generation) target->AddController(controller);
      }, Qt::QueuedConnection);
    };
    options_.on_progress = [target, generation](std::size_t asked, std::size_t total) {
      QMetaObject::invokeMethod(target, [target, generation, asked, total] {
        if (target && target->generation_ == generation)
          target->ShowProgress(static_cast<int>(asked), static_cast<int>(total));
      }, Qt::QueuedConnection);
    };
    thread_ = std::thread([this, target, generation] {
      int found = ProbeSerialPorts(target, generation);
      network::ScanOutcome outcome;
      // A stop during the serial probe must not be followed by a whole network scan; the outcome
      // then stays as constructed.
      if (!Stopped()) outcome = network::ScanForControllers(addresses_, options_);
      found += static_cast<int>(outcome.controllers.size());
      const int error = outcome.error;
      // Posted as the thread's last act, so the serial rows it queued earlier are handled first
      // and joining the thread from ScanEnded takes hardly any time.
      QMetaObject::invokeMethod(target, [target, generation, found, error] {
        if (target && target->generation_ == generation) target->ScanEnded(found, error);
      }, Qt::QueuedConnection);
    });
  }
  // The serial ports first (about a second, all at once); each controller found is a row.
  int ProbeSerialPorts(const QPointer<ControllerFinder>& target, int generation) {
    const serial::Inventory inventory = serial::TakeInventory(serial::InventoryOptions{}, true);
    std::vector<serial::PortDetails> free_ports;
    // Ports in any other state are left alone. One of unknown state is still tried, since it may
    // be free.
    for (const serial::PortDetails& port : inventory.ports)
      if (port.state == serial::PortState::kFree || port.state == serial::PortState::kUnknown)
        free_ports.push_back(port);
    if (free_ports.empty()) return 0;
    serial::ProbeOptions probe;
    probe.interrupt_fd = stop_pipe_[0];
    int found = 0;
    for (const serial::ProbeResult& result : serial::ProbePorts(free_ports, probe)) {
      // An answer without the controller's memory gives neither a row nor a count, so the number
      // returned matches the rows queued here.
      if (result.outcome != serial::ProbeOutcome::kAnswered || !result.memory) continue;
      ++found;
      QMetaObject::invokeMethod(target, [target, generation, device = QString::fromStdString(result.device),
                                         memory = *result.memory] {
        if (target && target->generation_ == generation) target->AddSerialController(device, memory);
      }, Qt::QueuedConnection);
    }
    return found;
  }

  bool Stopped() const {
    // A zero timeout makes this a plain look at the pipe. The byte is not read, so the pipe stays
    // readable and every later check sees the stop too.
    pollfd fd{stop_pipe_[0], POLLIN, 0};
    return stop_pipe_[0] >= 0 && ::poll(&fd, 1, 0) > 0;
  }

  ~Scan() {
    // The order matters: the byte wakes the thread, join() waits for it, and only then are the
    // descriptors it may be polling closed.
    if (stop_pipe_[1] >= 0) (void)!::write(stop_pipe_[1], "x", 1);
    thread_.join();
    for (const int fd : stop_pipe_)
      if (fd >= 0) ::close(fd);
  }

 private:
  int stop_pipe_[2] = {-1, -1};
  std::vector<std::uint32_t> addresses_;
  network::ScanOptions options_;
  std::thread thread_;
};

ControllerFinder::ControllerFinder(QWidget* parent) : QDialog(parent) {
  setWindowTitle(LanguageText("IDS_FINDER_TITLE"));
  auto* layout = new QVBoxLayout(this);
  auto* network_row = new QHBoxLayout;
  network_row->addWidget(new QLabel(LanguageText("IDS_FINDER_NETWORK"), this));
  network_ = new QLineEdit(this);
  network_->setPlaceholderText(QStringLiteral("192.168.0.0/24"));
  network_row->addWidget(network_, 1);
  search_ = new QPushButton(LanguageText("IDS_FINDER_SEARCH"), this);
  network_row->addWidget(search_);
  layout->addLayout(network_row);

  table_ = new QTableWidget(0, kColumns, this);
  table_->setHorizontalHeaderLabels({LanguageText("IDS_FINDER_COL_ADDRESS"), LanguageText("IDS_FINDER_COL_MAC"),
                                     LanguageText("IDS_FINDER_COL_NAME"), LanguageText("IDS_FINDER_COL_INDEX"),
                                     LanguageText("IDS_FINDER_COL_FIRMWARE"), LanguageText("IDS_FINDER_COL_STATE")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  // The state column takes the room the others leave; fitting the others to their
  // contents must not shrink it.
  table_->horizontalHeader()->setSectionResizeMode(kColumnState, QHeaderView::Stretch);
  table_->setSortingEnabled(false);
  layout->addWidget(table_, 1);

  progress_ = new QProgressBar(this);
  // A range of 0 to 0 would show Qt's moving busy bar, so an idle dialog gets 0 to 1 with the
  // value 0.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  layout->addWidget(progress_);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  layout->addWidget(status_);

  auto* buttons = new QDialogButtonBox(this);
  connect_ = buttons->addButton(LanguageText("IDS_FINDER_CONNECT"), QDialogButtonBox::AcceptRole);
  buttons->addButton(LanguageText("IDS_FINDER_CLOSE"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);

  connect(search_, &QPushButton::clicked, this, &ControllerFinder::StartOrStop);
  connect(network_, &QLineEdit::returnPressed, this, &ControllerFinder::StartOrStop);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ChooseRow(row); });
  connect(table_, &QTableWidget::itemSelectionChanged, this, &ControllerFinder::UpdateButtons);
  // Connect goes through ChooseRow like a double click does. The button box's accepted signal is
  // left unconnected, so the dialog cannot be accepted without a chosen row.
  connect(connect_, &QPushButton::clicked, this, [this] { ChooseRow(table_->currentRow()); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Return in the network field searches; it never closes the dialog.
  connect_->setAutoDefault(false);
  search_->setAutoDefault(false);
  resize(760, 380);
  UpdateButtons();
}

// The thread has to be joined while the dialog still exists, because it posts its results to it.
ControllerFinder::~ControllerFinder() { StopScan(); }

// One button serves both ways, and an existing scan_ is what counts as running.
void ControllerFinder::StartOrStop() {
  if (scan_) {
    StopScan();
    status_->setText(LanguageText("IDS_FINDER_STOPPED"));
    UpdateButtons();
  } else {
    StartScan();
  }
}

void ControllerFinder::StartScan() {
  QString problem;
  const auto networks = NetworksFrom(network_->text(), problem);
  std::string error;
  const auto addresses = networks ? network::ScanAddresses(*networks, network::kDefaultScanLimit, error) : std::nullopt;
  // NetworksFrom has already set the problem when it failed, so only a failure of ScanAddresses is
  // worded here. The message takes the first word of its error text, or all of it when there is no
  // blank.
  if (networks && !addresses) problem = FinderText("IDS_FINDER_TOO_LARGE", error.substr(0, error.find(' ')));
  if (!addresses) {
    status_->setText(problem);
    return;
  }
  // Past this point the entry is valid. A refused entry returns above and leaves the rows of the
  // last search in place.
  table_->setRowCount(0);
  progress_->setRange(0, static_cast<int>(addresses->size()));
  progress_->setValue(0);
  status_->setText(FinderText("IDS_FINDER_SEARCHING", std::to_string(addresses->size())));
  // Raised before the scan is created, so that its calls carry the number the dialog now compares
  // with.
  ++generation_;
  scan_ = std::make_unique<Scan>(this, generation_, *addresses, controller_port_);
  UpdateButtons();
}

// What a stopped scan still had on its way is told to an older generation and dropped.
void ControllerFinder::StopScan() {
  // After the reset the thread is gone, but calls it had queued may still be waiting. Raising the
  // generation afterwards is in time, because those calls run on this same thread.
  scan_.reset();
  ++generation_;
}

void ControllerFinder::AddController(const network::ScannedController& controller) {
  // Network rows use the address itself as the sort key, and its text is what ChooseRow later
  // takes as the host.
  AddRow(QString::fromStdString(network::Ipv4Text(controller.address)), controller.address,
         controller.state == network::ScanState::kReady, false, controller.memory);
}

void ControllerFinder::AddSerialController(const QString& device, const protocol::ControllerMemory& memory) {
  AddRow(device, 0, true, true, memory);
}

// Rows stay sorted as they come in: the serial ports first (key 0), then by address.
void ControllerFinder::AddRow(const QString& where, quint32 sort_key, bool ready, bool serial,
                              const std::optional<protocol::ControllerMemory>& memory) {
  // Rows with an equal key are passed too, so they keep the order of arrival: with keys 0, 20 and
  // 30 in the table, a new 20 goes in at row 2. The lookup relies on every row having an address
  // item.
  int row = 0;
  while (row < table_->rowCount() && table_->item(row, kColumnAddress)->data(kSortRole).toUInt() <= sort_key) ++row;
  table_->insertRow(row);
  auto* address_item = new QTableWidgetItem(where);
  // ChooseRow and UpdateButtons read these roles back from the address item, so the row itself
  // carries all they need to know.
  address_item->setData(kSortRole, sort_key);
  address_item->setData(kReadyRole, ready);
  address_item->setData(kSerialRole, serial);
  table_->setItem(row, kColumnAddress, address_item);
  // Without its memory a controller shows only address and state; the cells between stay empty.
  if (memory) {
    const network::ControllerSummary summary = network::Summarize(*memory);
    table_->setItem(row, kColumnMac, new QTableWidgetItem(QString::fromStdString(summary.mac)));
    table_->setItem(row, kColumnName, new QTableWidgetItem(QString::fromStdString(summary.name)));
    table_->setItem(row, kColumnIndex, new QTableWidgetItem(QString::fromStdString(summary.index)));
    table_->setItem(row, kColumnFirmware, new QTableWidgetItem(QString::fromStdString(summary.firmware)));
  }
  table_->setItem(row, kColumnState, new QTableWidgetItem(LanguageText(ready ? "IDS_FINDER_READY" : "IDS_FINDER_BUSY")));
  table_->resizeColumnsToContents();
}

void ControllerFinder::ShowProgress(int asked, int total) {
  progress_->setRange(0, total);
  progress_->setValue(asked);
}

void ControllerFinder::ScanEnded(int found, int error) {
  // Clearing scan_ first is what makes UpdateButtons below show "search" again. The generation may
  // stay, as this is the scan's final call.
  scan_.reset();
  // Fills the bar however the scan ended; the status text tells success from failure.
  progress_->setValue(progress_->maximum());
  if (error != 0)
    status_->setText(FinderText("IDS_FINDER_SCAN_FAILED", std::strerror(error)));
  else if (found == 0)
    status_->setText(LanguageText("IDS_FINDER_NONE"));
  else
    status_->setText(FinderText("IDS_FINDER_DONE", std::to_string(found)));
  UpdateButtons();
}

// Called for double clicks as well as for the Connect button. A double click can hit a busy row,
// for which the button is disabled, so readiness is checked here again. The row may also be -1
// when nothing is current.
void ControllerFinder::ChooseRow(int row) {
  if (row < 0 || row >= table_->rowCount()) return;
  const QTableWidgetItem* item = table_->item(row, kColumnAddress);
  if (item == nullptr) return;
  if (!item->data(kReadyRole).toBool()) {  // a busy one cannot be reached
    status_->setText(LanguageText("IDS_FINDER_BUSY_CHOSEN"));
    return;
  }
  chose_serial_ = item->data(kSerialRole).toBool();
  // A serial choice leaves the host empty and is told by the flag alone.
  chosen_host_ = chose_serial_ ? QString() : item->text();
  if (!chose_serial_ && controller_port_ != 65535) chosen_host_ += ':' + QString::number(controller_port_);
  // Stopped before accepting, so no scan thread is left running when the caller goes on to
  // connect.
  StopScan();
  accept();
}

void ControllerFinder::UpdateButtons() {
  search_->setText(LanguageText(scan_ ? "IDS_FINDER_STOP" : "IDS_FINDER_SEARCH"));
  // After the table is cleared there is no current row, so Connect is disabled until a ready row
  // is selected.
  const int row = table_->currentRow();
  const QTableWidgetItem* item = row >= 0 ? table_->item(row, kColumnAddress) : nullptr;
  connect_->setEnabled(item != nullptr && item->data(kReadyRole).toBool());
}
