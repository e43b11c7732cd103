#pragma once
// The firmware update page (tab 4): the connected controller's firmware version, and the
// file choice and progress of an upload.
#include "ui/template_dialog.h"

class CProgTextCtrl;

class CTabPageUPDATE : public ui::TemplateDialog {
  Q_OBJECT
 public:
  explicit CTabPageUPDATE(QWidget* parent = nullptr);

  // Sets the texts, then the version line again (its text is a format).
  void ApplyLanguage();
  // The version line: the product and the four version bytes while a controller is
  // connected, empty otherwise.
  void ShowFirmwareVersion();

  CProgTextCtrl* Progress() const;
};
