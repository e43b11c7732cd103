#pragma once
// The PJLink settings inside the projector page: the projector's address and port, the
// input numbers of the four input selections and the AV-mute target.
#include "ui/template_dialog.h"

class CSubPROJ2 : public ui::TemplateDialog {
  Q_OBJECT
 public:
  explicit CSubPROJ2(QWidget* parent = nullptr);

  // Sets the texts, then shows the image again.
  void ApplyLanguage();
  void UpdateFromImage();
};
