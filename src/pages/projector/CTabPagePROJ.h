#pragma once
// The projector page (tab 1): the projector's name and control method, protocol file
// import and export, and the host of the RS-232 command editor and the PJLink settings,
// exactly one of which is shown once a controller has been read.
#include <QString>

#include "ui/template_dialog.h"

class CSubPROJ1;
class CSubPROJ2;

class CMainDoc;

class CTabPagePROJ : public ui::TemplateDialog {
  Q_OBJECT
 public:
  // Shows and edits `document`, which outlives the page.
  explicit CTabPagePROJ(CMainDoc& document, QWidget* parent = nullptr);

  // Its own texts, then the RS-232 sub-page's, then the PJLink sub-page's.
  void ApplyLanguage();
  // Name and method from the image, the matching sub-page shown and filled.
  void UpdateFromImage();
  // Shows one sub-page filled from the image, writing nothing (also for pictures).
  void ShowSubPage(bool pjlink);
  bool ShowsPjLink() const;

  // Asks for a protocol file and imports it into the RS-232 editor, or exports the
  // editor into one; both only while the method list shows RS-232.
  void ImportFile();
  void ExportFile();

  CSubPROJ1* Rs232Page() const { return rs232_; }
  CSubPROJ2* PjLinkPage() const { return pjlink_; }

 signals:
  // A note for the main form's status line.
  void StatusNote(const QString& text);
  // On while a protocol file is imported or exported, off when that has ended.
  void FileOperationChanged(bool on);

 protected:
  void OnCommand(int id, ui::Notification code) override;

 private:
  bool Rs232Selected() const;
  void OnMethodChanged();
  void CommitName();

  CMainDoc& document_;
  CSubPROJ1* rs232_;
  CSubPROJ2* pjlink_;
};
