#pragma once
// The PJLink settings inside the projector page: the projector's address and port (saved
// by their button), the input numbers of the four input selections (on leaving an edit),
// the AV-mute target (on every click) and "▶" per projector function.
#include <vector>

#include "pages/not_set_fields.h"
#include "ui/template_dialog.h"

class CMainDoc;

class CSubPROJ2 : public ui::TemplateDialog {
  Q_OBJECT
 public:
  // Shows and edits `document`, which outlives the page.
  explicit CSubPROJ2(CMainDoc& document, QWidget* parent = nullptr);

  // Sets the texts, then shows the image again.
  void ApplyLanguage();
  void UpdateFromImage();

 protected:
  void OnCommand(int id, ui::Notification code) override;

 private:
  void SaveAddressAndPort();
  void StoreAvMute();
  void ShowAvMute();
  static std::vector<pages::SettingControl> AvMuteControls();
  // Rows 3..6: writes the row's input number when it differs from the image.
  void StoreInputNumber(int row);

  CMainDoc& document_;
};
