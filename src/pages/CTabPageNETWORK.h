#pragma once
// The network settings page (tab 2): the controller's MAC address, management port, IP
// and DNS settings, and the web monitoring server it reports to. Unlike the basic page it
// collects the user's changes in its controls and sends a half only when that half's apply
// button is pressed; the cancel buttons show the image again.
#include <QByteArray>
#include <QPixmap>
#include <QString>

#include "ui/template_dialog.h"

class CMainDoc;

class CTabPageNETWORK : public ui::TemplateDialog {
  Q_OBJECT
 public:
  // What UpdateFromImage shows.
  enum class Section { kBothHalves, kEthernetHalf, kWebHalf, kStatusPicture };

  // Shows and edits `document`, which outlives the page.
  explicit CTabPageNETWORK(CMainDoc& document, QWidget* parent = nullptr);

  void ApplyLanguage();

  // Shows the image. The Ethernet half first completes a MAC address whose last two bytes
  // are both 0 with two random bytes and writes it to the controller at once.
  void UpdateFromImage(Section what);
  // Both halves, as the main form fills the page when a controller has just been connected.
  void FillOnConnection() { UpdateFromImage(Section::kBothHalves); }
  // Picture 4211 follows bit 6 of status byte 0: grey when set, green when clear.
  void SetStatusPicture();

  // Automatic IP disables the address fields and shows the addresses in use; fixed IP
  // shows the stored ones and forces fixed DNS.
  void UpdateAddressControls();
  void UpdateDnsControls();
  // The server fields are enabled only while web monitoring is on.
  void UpdateWebControls();

  // Store a half's controls in the image and write its whole block.
  void ApplyNetwork();
  void ApplyWeb();

  bool IsReady() const { return ready_ != 0; }
  const QPixmap& GreenPicture() const { return green_; }
  const QPixmap& GreyPicture() const { return grey_; }

 signals:
  // A note for the main form's status line.
  void StatusNotice(const QString& text);
  // The user chose to follow the controller to the fixed address just sent (dotted).
  void ConnectAtAddressRequested(const QString& address);

 protected:
  void OnCommand(int id, ui::Notification code) override;

 private:
  void CompleteMacAddress();
  void ShowEthernetHalf();
  void ShowWebHalf();
  void ShowAddressesInUse();
  void ShowDnsServersInUse();
  void ClampManagementPort();
  // Fixed IP settings that leave the controller unreachable are sent only when the user
  // says so.
  bool ConfirmReachable(const std::uint8_t* mac, bool fixed_address);
  // The Ethernet block goes out unacknowledged: the user is told it was sent and, when the
  // controller will answer elsewhere over the network, where (or that it can't be known).
  void TellEthernetSent(bool now_automatic, bool new_fixed_address, const QString& address);
  void ShowMacAddress();
  // A text that does not fit its image field is refused with a message naming the field.
  bool FitsField(const QByteArray& utf8, int label, int field_size);
  // A message box naming the field by its label; `key` formats the name and `limit`.
  void RefuseField(const char* key, int label, int limit);

  CMainDoc& document_;
  QPixmap green_;
  QPixmap grey_;
  QPixmap warning_;  // loaded with the others, never shown
  int ready_ = 0;
};
