#pragma once
// The extended-protocol key map page: a layout of sixteen key map rows, kept in its tab
// but never shown (the tab is hidden), with no field in the controller behind it.
#include "ui/template_dialog.h"

class CTabPageEXT485 : public ui::TemplateDialog {
  Q_OBJECT
 public:
  explicit CTabPageEXT485(QWidget* parent = nullptr);

  // Only the header has a language key.
  void ApplyLanguage();

 protected:
  // Enter and Escape (IDOK, IDCANCEL) are swallowed; the lists and the row buttons have no
  // effect: nothing here is stored in the controller.
  void OnCommand(int id, ui::Notification code) override;
};
