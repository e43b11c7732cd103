#pragma once
// The preview before a configuration file is applied: every setting whose value differs,
// with the controller's value and the file's, each with a check box; a line of counts;
// notes when the file comes from another controller or another firmware version.
#include <QDialog>
#include <vector>

#include "config/configuration_diff.h"

class QLabel;
class QPushButton;
class QTableWidget;

class CConfigPreviewDlg : public QDialog {
  Q_OBJECT
 public:
  struct Notes {
    bool other_controller = false;  // the file's MAC differs from the controller's, or is unknown
    QString file_mac;
    QString file_firmware;        // empty when the file does not say
    QString controller_firmware;
    bool partial = false;         // the file names only some settings
    int other_bytes = 0;          // bytes no setting shows that differ; written as the file holds them
  };

  enum Column { kColumnSetting = 0, kColumnController = 1, kColumnFile = 2 };

  CConfigPreviewDlg(const config::Comparison& comparison, const Notes& notes, QWidget* parent = nullptr);

  // The settings whose boxes are checked, in table order; at first those a restore writes
  // by default (config::RestoredByDefault).
  std::vector<const config::Setting*> Chosen() const;

  QTableWidget* Table() const { return table_; }
  QPushButton* ApplyButton() const { return apply_; }
  QLabel* CountsLabel() const { return counts_; }
  QString NotesText() const;

 private:
  void UpdateApplyButton();

  std::vector<const config::Setting*> rows_;
  QTableWidget* table_ = nullptr;
  int other_bytes_ = 0;
  QLabel* notes_ = nullptr;
  QLabel* counts_ = nullptr;
  QPushButton* apply_ = nullptr;
};
