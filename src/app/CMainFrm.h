#pragma once
// The main window: a fixed-size frame around the main form, titled with the application
// title (and the configuration file being edited), without a maximize box, that snaps to
// the edges of the work area when moved.
#include <QWidget>
#include <filesystem>

class CMainDoc;
class CMainForm;

class CMainFrm : public QWidget {
  Q_OBJECT
 public:
  static constexpr char kTitle[] = "ORVANE CONTROLLER";

  CMainFrm(std::filesystem::path module_folder, CMainDoc& document, QWidget* parent = nullptr);

  CMainForm* Form() const { return form_; }

 protected:
  void moveEvent(QMoveEvent* event) override;
  // Unsaved changes of a configuration file are asked about first.
  void closeEvent(QCloseEvent* event) override;

 private:
  CMainForm* form_;
  bool snapping_ = false;
};
