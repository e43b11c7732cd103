#pragma once
// The projector page (tab 1): the projector's name and control method, and the host of
// the RS-232 command editor and the PJLink settings, exactly one of which is shown once
// a controller has been read.
#include "ui/template_dialog.h"

class CSubPROJ1;
class CSubPROJ2;

class CTabPagePROJ : public ui::TemplateDialog {
  Q_OBJECT
 public:
  explicit CTabPagePROJ(QWidget* parent = nullptr);

  // Its own texts, then the RS-232 sub-page's, then the PJLink sub-page's.
  void ApplyLanguage();
  // Name and method from the image, the matching sub-page shown and filled.
  void UpdateFromImage();

  CSubPROJ1* Rs232Page() const { return rs232_; }
  CSubPROJ2* PjLinkPage() const { return pjlink_; }

 private:
  void ShowSubPage(bool pjlink);

  CSubPROJ1* rs232_;
  CSubPROJ2* pjlink_;
};
