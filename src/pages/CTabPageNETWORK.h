#pragma once
// The network settings page (tab 2): the controller's MAC address, management port, IP
// and DNS settings, and the web monitoring server it reports to.
#include <QPixmap>

#include "ui/template_dialog.h"

class CTabPageNETWORK : public ui::TemplateDialog {
  Q_OBJECT
 public:
  explicit CTabPageNETWORK(QWidget* parent = nullptr);

  void ApplyLanguage();

  // The page filled from the image when a controller has just been connected. A MAC
  // address whose last two bytes are both 0 is completed with two random bytes first and
  // written to the controller at once.
  void FillOnConnection();
  // Picture 4211 follows bit 6 of status byte 0: grey when set, green when clear.
  void SetStatusPicture();

  // Automatic IP disables the address fields and shows the addresses in use; fixed IP
  // shows the stored ones and forces fixed DNS.
  void UpdateAddressControls();
  void UpdateDnsControls();
  // The server fields are enabled only while web monitoring is on.
  void UpdateWebControls();

  bool IsReady() const { return ready_ != 0; }
  const QPixmap& GreenPicture() const { return green_; }
  const QPixmap& GreyPicture() const { return grey_; }

 private:
  void CompleteMacAddress();
  void ShowEthernetHalf();
  void ShowWebHalf();

  QPixmap green_;
  QPixmap grey_;
  QPixmap warning_;  // loaded with the others, never shown
  int ready_ = 0;
};
