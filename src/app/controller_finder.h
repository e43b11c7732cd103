#pragma once
// "Find controllers": asks the serial ports and scans the machine's networks (or one the
// user types) for controllers and lists them as they answer; a double-click (or Connect) on a ready one
// closes the dialog with its address for the connection list. Only the user starts a
// scan, and it sends nothing but the connection request, the read-all and the
// disconnect notice.
#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

#include "protocol/settings_image.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace network {
struct ScannedController;
}

class ControllerFinder : public QDialog {
  Q_OBJECT
 public:
  enum Column { kColumnAddress, kColumnMac, kColumnName, kColumnIndex, kColumnFirmware, kColumnState, kColumns };

  explicit ControllerFinder(QWidget* parent = nullptr);
  ~ControllerFinder() override;  // stops a running scan and waits for it

  // The address of the controller chosen, empty until one was or when it was on a serial
  // port (the window's serial search then finds it).
  QString ChosenHost() const { return chosen_host_; }
  bool ChoseSerial() const { return chose_serial_; }
  // UDP port of the controllers asked (65535 unless a test says otherwise).
  void SetControllerPort(quint16 port) { controller_port_ = port; }

  QLineEdit* NetworkEdit() const { return network_; }
  QPushButton* SearchButton() const { return search_; }
  QTableWidget* Table() const { return table_; }
  QProgressBar* Progress() const { return progress_; }
  QLabel* StatusLabel() const { return status_; }
  bool IsScanning() const { return scan_ != nullptr; }

 private:
  class Scan;

  void StartOrStop();
  void StartScan();
  void StopScan();
  static constexpr int kSortRole = Qt::UserRole;
  static constexpr int kReadyRole = Qt::UserRole + 1;
  static constexpr int kSerialRole = Qt::UserRole + 2;

  void AddController(const network::ScannedController& controller);
  void AddSerialController(const QString& device, const protocol::ControllerMemory& memory);
  void AddRow(const QString& where, quint32 sort_key, bool ready, bool serial,
              const std::optional<protocol::ControllerMemory>& memory);
  void ShowProgress(int asked, int total);
  void ScanEnded(int found, int error);
  void ChooseRow(int row);
  void UpdateButtons();

  QLineEdit* network_ = nullptr;
  QPushButton* search_ = nullptr;
  QPushButton* connect_ = nullptr;
  QTableWidget* table_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  std::unique_ptr<Scan> scan_;
  int generation_ = 0;  // of the scan whose news is shown
  quint16 controller_port_ = 65535;
  QString chosen_host_;
  bool chose_serial_ = false;
};
