#pragma once
// The basic settings page (tab 0): key pad beep, the devices switched at start and end,
// and the screen and elevation movements with their delays and running times.
#include "ui/template_dialog.h"

class CMainDoc;

class CTabPageDEF : public ui::TemplateDialog {
  Q_OBJECT
 public:
  // Shows and edits `document`, which outlives the page.
  explicit CTabPageDEF(CMainDoc& document, QWidget* parent = nullptr);

  void ApplyLanguage();
  // Shows the image of a connected controller; without a connection every box is
  // unchecked and every timing edit empty.
  void UpdateFromImage();

  bool IsReady() const { return ready_ != 0; }

  // Every 500 ms after the last change of a timing a commit runs once more, with an
  // acknowledged write; the timer's id is the edit's.
  static constexpr int kTimingCommitMs = 500;
  static constexpr int kAcknowledgedWaitMs = 1000;

 protected:
  void OnCommand(int id, ui::Notification code) override;
  void OnTimer(int id) override;

 private:
  // The delay edit, its up-down and its label follow the motor box they belong to.
  void UpdateDelayControls(int motor_box);
  void OnCheckBox(int id);
  void OnTimingEdited(int edit);
  // Sends the up-down's position when it differs from the image byte: at once and
  // without waiting while the user types, acknowledged when the timer finds a change.
  void CommitTiming(int edit, bool typing);

  CMainDoc& document_;
  int ready_ = 0;
};
