#pragma once
// The basic settings page (tab 0): key pad beep, the devices switched at start and end,
// and the screen and elevation movements with their delays and running times.
#include "ui/template_dialog.h"

class CTabPageDEF : public ui::TemplateDialog {
  Q_OBJECT
 public:
  explicit CTabPageDEF(QWidget* parent = nullptr);

  void ApplyLanguage();
  // Shows the image of a connected controller; without a connection every box is
  // unchecked and every timing edit empty.
  void UpdateFromImage();

  bool IsReady() const { return ready_ != 0; }

 private:
  // The delay edit, its up-down and its label follow the motor box they belong to.
  void UpdateDelayControls(int motor_box);

  int ready_ = 0;
};
