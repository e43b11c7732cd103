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
};
