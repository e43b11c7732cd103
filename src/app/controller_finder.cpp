#include "app/controller_finder.h"

#include <fcntl.h>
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
#include "platform/interface_networks.h"
#include "platform/language_texts.h"

namespace {

QString Text(std::string_view key) { return pages::LanguageText(key); }

QString Formatted(std::string_view key, const std::string& argument) {
  return QString::fromStdString(platform::CurrentLanguage().GetFormattedText(key, {argument}));
}

// The typed network, or the machine's own when the field is empty.
std::optional<std::vector<network::Ipv4Network>> NetworksFrom(const QString& typed, QString& problem) {
  std::vector<network::Ipv4Network> networks;
  const QStringList words = typed.simplified().split(' ', Qt::SkipEmptyParts);
  for (const QString& word : words) {
    std::string error;
    const auto parsed = network::ParseScanNetwork(word.toStdString(), error);
    if (!parsed) {
      problem = Formatted("IDS_FINDER_BAD_NETWORK", word.toStdString());
      return std::nullopt;
    }
    networks.push_back(*parsed);
  }
  if (words.isEmpty()) {
    std::string unused;
    for (const platform::InterfaceNetwork& local : platform::LocalIpv4Networks())
      networks.push_back(*network::ParseScanNetwork(
          network::Ipv4Text(local.address) + '/' + std::to_string(local.prefix), unused));
    if (networks.empty()) {
      problem = Text("IDS_FINDER_NO_NETWORK");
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
  Scan(ControllerFinder* finder, int generation, std::vector<std::uint32_t> addresses, quint16 port)
      : addresses_(std::move(addresses)) {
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
      const network::ScanOutcome outcome = network::ScanForControllers(addresses_, options_);
      const int found = static_cast<int>(outcome.controllers.size());
      const int error = outcome.error;
      QMetaObject::invokeMethod(target, [target, generation, found, error] {
        if (target && target->generation_ == generation) target->ScanEnded(found, error);
      }, Qt::QueuedConnection);
    });
  }
  ~Scan() {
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
  setWindowTitle(Text("IDS_FINDER_TITLE"));
  auto* layout = new QVBoxLayout(this);
  auto* network_row = new QHBoxLayout;
  network_row->addWidget(new QLabel(Text("IDS_FINDER_NETWORK"), this));
  network_ = new QLineEdit(this);
  network_->setPlaceholderText(QStringLiteral("192.168.0.0/24"));
  network_row->addWidget(network_, 1);
  search_ = new QPushButton(Text("IDS_FINDER_SEARCH"), this);
  network_row->addWidget(search_);
  layout->addLayout(network_row);

  table_ = new QTableWidget(0, kColumns, this);
  table_->setHorizontalHeaderLabels({Text("IDS_FINDER_COL_ADDRESS"), Text("IDS_FINDER_COL_MAC"),
                                     Text("IDS_FINDER_COL_NAME"), Text("IDS_FINDER_COL_INDEX"),
                                     Text("IDS_FINDER_COL_FIRMWARE"), Text("IDS_FINDER_COL_STATE")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSortingEnabled(false);
  layout->addWidget(table_, 1);

  progress_ = new QProgressBar(this);
  progress_->setRange(0, 1);
  progress_->setValue(0);
  layout->addWidget(progress_);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  layout->addWidget(status_);

  auto* buttons = new QDialogButtonBox(this);
  connect_ = buttons->addButton(Text("IDS_FINDER_CONNECT"), QDialogButtonBox::AcceptRole);
  buttons->addButton(Text("IDS_FINDER_CLOSE"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);

  connect(search_, &QPushButton::clicked, this, &ControllerFinder::StartOrStop);
  connect(network_, &QLineEdit::returnPressed, this, &ControllerFinder::StartOrStop);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ChooseRow(row); });
  connect(table_, &QTableWidget::itemSelectionChanged, this, &ControllerFinder::UpdateButtons);
  connect(connect_, &QPushButton::clicked, this, [this] { ChooseRow(table_->currentRow()); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Return in the network field searches; it never closes the dialog.
  connect_->setAutoDefault(false);
  search_->setAutoDefault(false);
  resize(760, 380);
  UpdateButtons();
}

ControllerFinder::~ControllerFinder() { StopScan(); }

void ControllerFinder::StartOrStop() {
  if (scan_) {
    StopScan();
    status_->setText(Text("IDS_FINDER_STOPPED"));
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
  if (networks && !addresses) problem = Formatted("IDS_FINDER_TOO_LARGE", error.substr(0, error.find(' ')));
  if (!addresses) {
    status_->setText(problem);
    return;
  }
  table_->setRowCount(0);
  progress_->setRange(0, static_cast<int>(addresses->size()));
  progress_->setValue(0);
  status_->setText(Formatted("IDS_FINDER_SEARCHING", std::to_string(addresses->size())));
  ++generation_;
  scan_ = std::make_unique<Scan>(this, generation_, *addresses, controller_port_);
  UpdateButtons();
}

// What a stopped scan still had on its way is told to an older generation and dropped.
void ControllerFinder::StopScan() {
  scan_.reset();
  ++generation_;
}

void ControllerFinder::AddController(const network::ScannedController& controller) {
  const QString address = QString::fromStdString(network::Ipv4Text(controller.address));
  // Rows stay sorted by address as they come in.
  int row = 0;
  while (row < table_->rowCount() &&
         table_->item(row, kColumnAddress)->data(Qt::UserRole).toUInt() < controller.address)
    ++row;
  table_->insertRow(row);
  auto* address_item = new QTableWidgetItem(address);
  address_item->setData(Qt::UserRole, controller.address);
  address_item->setData(Qt::UserRole + 1, controller.state == network::ScanState::kReady);
  table_->setItem(row, kColumnAddress, address_item);
  if (controller.memory) {
    const network::ControllerSummary summary = network::Summarize(*controller.memory);
    table_->setItem(row, kColumnMac, new QTableWidgetItem(QString::fromStdString(summary.mac)));
    table_->setItem(row, kColumnName, new QTableWidgetItem(QString::fromStdString(summary.name)));
    table_->setItem(row, kColumnIndex, new QTableWidgetItem(QString::fromStdString(summary.index)));
    table_->setItem(row, kColumnFirmware, new QTableWidgetItem(QString::fromStdString(summary.firmware)));
  }
  const bool ready = controller.state == network::ScanState::kReady;
  table_->setItem(row, kColumnState, new QTableWidgetItem(Text(ready ? "IDS_FINDER_READY" : "IDS_FINDER_BUSY")));
  table_->resizeColumnsToContents();
}

void ControllerFinder::ShowProgress(int asked, int total) {
  progress_->setRange(0, total);
  progress_->setValue(asked);
}

void ControllerFinder::ScanEnded(int found, int error) {
  scan_.reset();
  progress_->setValue(progress_->maximum());
  if (error != 0)
    status_->setText(Formatted("IDS_FINDER_SCAN_FAILED", std::strerror(error)));
  else if (found == 0)
    status_->setText(Text("IDS_FINDER_NONE"));
  else
    status_->setText(Formatted("IDS_FINDER_DONE", std::to_string(found)));
  UpdateButtons();
}

void ControllerFinder::ChooseRow(int row) {
  if (row < 0 || row >= table_->rowCount()) return;
  const QTableWidgetItem* item = table_->item(row, kColumnAddress);
  if (item == nullptr || !item->data(Qt::UserRole + 1).toBool()) return;  // a busy one cannot be reached
  chosen_host_ = item->text();
  if (controller_port_ != 65535) chosen_host_ += ':' + QString::number(controller_port_);
  StopScan();
  accept();
}

void ControllerFinder::UpdateButtons() {
  search_->setText(Text(scan_ ? "IDS_FINDER_STOP" : "IDS_FINDER_SEARCH"));
  const int row = table_->currentRow();
  const QTableWidgetItem* item = row >= 0 ? table_->item(row, kColumnAddress) : nullptr;
  connect_->setEnabled(item != nullptr && item->data(Qt::UserRole + 1).toBool());
}
