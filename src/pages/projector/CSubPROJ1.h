#pragma once
// The RS-232 command editor inside the projector page: the line settings of the
// controller's projector port and eight command rows with send count and interval. Each
// change is stored in the settings image and written at once; "▶" makes the controller
// run the row's command.
#include "projector/command_set.h"
#include "ui/template_dialog.h"

class CMainDoc;

class CSubPROJ1 : public ui::TemplateDialog {
  Q_OBJECT
 public:
  // Shows and edits `document`, which outlives the page.
  explicit CSubPROJ1(CMainDoc& document, QWidget* parent = nullptr);

  void ApplyLanguage();
  // Shows the line settings and the commands of the image; list values the image does not
  // name keep the list's selection. Writes nothing.
  void UpdateFromImage();

  // What the controls hold now.
  projector::EditorState State() const;
  // What a write stores: State(), but a control a partial profile leaves not set stands
  // for the image's value.
  projector::EditorState StateToWrite() const;
  // Every setting the sub-page shows becomes the profile's own (an import replaced them all).
  void NameShownSettings();
  // Shows a state (an import's): texts as given, list selections (-1 clears), the check
  // box. Writes nothing, whatever the ready flag.
  void ShowState(const projector::EditorState& state);

  // Row r (1..8): writes what differs from the image (everything when forced).
  void WriteCommandRow(int row, bool force);
  // Name, flags, baud rate, format and all eight rows, forced, in that order.
  void WriteAll();

  bool IsReady() const { return ready_; }

 signals:
  // A note for the status line: what a written row held that the syntax does not know.
  void StatusNote(const QString& text);

 protected:
  void OnCommand(int id, ui::Notification code) override;

 private:
  int Selection(int list) const;
  void Select(int list, int index);
  projector::CommandRow Row(int row) const;
  void OnCharacterMode();
  void WriteByte(int offset);

  CMainDoc& document_;
  bool ready_ = false;
};
