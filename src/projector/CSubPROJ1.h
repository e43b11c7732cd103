#pragma once
// The RS-232 command editor inside the projector page: the line settings of the
// controller's projector port and eight command rows with send count and interval.
#include "ui/template_dialog.h"

class CSubPROJ1 : public ui::TemplateDialog {
  Q_OBJECT
 public:
  explicit CSubPROJ1(QWidget* parent = nullptr);

  void ApplyLanguage();
  // Shows the line settings and the commands of the image; list values the image does not
  // name keep the list's selection.
  void UpdateFromImage();

  bool IsReady() const { return ready_ != 0; }

 private:
  int ready_ = 0;
};
