#pragma once
// The dialog base: builds real widgets from a dialog template, places them by dialog units
// computed from the dialog font, and delivers what the user does to OnCommand as
// (control id, notification) the way a Windows dialog's WM_COMMAND does: clicks of buttons,
// check boxes and radio buttons (BN_CLICKED), edit text changes by the user or the program
// (EN_UPDATE), an edit losing the focus (EN_KILLFOCUS), the user choosing a list entry
// (CBN_SELCHANGE); Enter and Escape arrive as IDOK and IDCANCEL. Timers by id arrive at
// OnTimer. Pages derive from it and address their controls by id.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/control_template.h"
#include "ui/dialog_units.h"
#include "ui/notifications.h"

class QButtonGroup;
class QTimer;

namespace ui {

class ComboBox;
class Edit;
class IpAddressEdit;
class UpDown;

// Makes the widget of a control instead of the default one (for example the page's own
// progress control); returns null to let the dialog make its default widget.
using ControlFactory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

class TemplateDialog : public QWidget {
  Q_OBJECT
 public:
  explicit TemplateDialog(const DialogTemplate& dialog, QWidget* parent = nullptr,
                          const ControlFactory& factory = {});
  ~TemplateDialog() override;

  const DialogTemplate& Template() const { return dialog_; }
  const DialogBaseUnits& BaseUnits() const { return units_; }
  QRect DialogRectToPixels(int x, int y, int cx, int cy) const;

  // The widget of a control, null for an unknown id (or for -1, the unnamed statics).
  QWidget* Control(int id) const;
  template <class T>
  T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }
  const ControlTemplate* ControlTemplateOf(int id) const;
  ComboBox* Combo(int id) const;
  Edit* EditControl(int id) const;
  IpAddressEdit* IpAddress(int id) const;
  UpDown* UpDownControl(int id) const;

  // Window text: label, button, edit, editable combo box (its edit), drop-down list (the
  // selected entry; setting it selects the entry with that text), group box title, IPv4
  // field (dotted), any other widget's window title.
  void SetText(int id, const QString& text);
  QString GetText(int id) const;
  void Enable(int id, bool enable);
  bool IsEnabled(int id) const;
  // Shows or hides a control; IsShown tells whether the control itself is set visible.
  void Show(int id, bool show);
  bool IsShown(int id) const;
  void SetCheck(int id, bool checked);
  bool GetCheck(int id) const;  // false for unknown ids and controls that are not buttons
  // Checks `check` and unchecks the other radio buttons with ids first..last.
  void CheckRadioButton(int first, int last, int check);
  // Text colour over a transparent background.
  void SetTextColor(int id, const QColor& color);
  void SetControlFont(int id, const QFont& font);
  void SetBitmap(int id, const QPixmap& pixmap);

  // Timers by id: setting an id again restarts it with the new period; they repeat until
  // killed.
  void SetTimer(int id, int milliseconds);
  void KillTimer(int id);
  bool HasTimer(int id) const;

 protected:
  virtual void OnCommand(int id, Notification code);
  virtual void OnTimer(int id);

  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QWidget* widget = nullptr;
    const ControlTemplate* control = nullptr;
  };

  void Build(const ControlFactory& factory);
  QWidget* MakeWidget(const ControlTemplate& control, const ControlFactory& factory);
  void Route(QWidget* widget, const ControlTemplate& control);
  void BindUpDowns();
  QButtonGroup* RadioGroupFor(const ControlTemplate& control);
  int EnterCommandId() const;

  const DialogTemplate& dialog_;
  DialogBaseUnits units_;
  std::unordered_map<int, Entry> controls_;
  std::unordered_map<QObject*, int> ids_by_widget_;
  std::vector<std::pair<UpDown*, QWidget*>> up_downs_;  // with the widget made before each
  QButtonGroup* current_radio_group_ = nullptr;
  std::map<int, QTimer*> timers_;
};

}  // namespace ui
