/*
 * Turns a dialog template into live Qt widgets and routes their signals into one virtual call. The
 * constructor sets the font, derives the base units from it and then runs Build, which makes,
 * places and connects the controls in template order; radio groups and up-down buddies depend on
 * that order. Build also fills two maps, one from id to widget for the accessors and one from
 * widget to id for focus and Enter handling. The template is held by reference and the entries
 * point into it, so it must outlive the dialog.
 */
#include "ui/template_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "ui/app_fonts.h"
#include "ui/bitmaps.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/ip_address_edit.h"
#include "ui/up_down.h"

namespace ui {
namespace {

QLabel* MakeLabel(const ControlTemplate& control, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Texts from language files are shown as they are, never as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(QString::fromUtf8(control.text));
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (control.style & kRightAlign) horizontal = Qt::AlignRight;
  // Tested last, so a control with both style bits ends up centred.
  if (control.style & kCenter) horizontal = Qt::AlignHCenter;
  label->setAlignment(horizontal | Qt::AlignTop);
  // Statics wrap at word boundaries on Windows.
  label->setWordWrap(true);
  if (control.style & kSunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return label;
}

Edit* MakeEdit(const ControlTemplate& control, QWidget* parent) {
  auto* edit = new Edit(parent);
  edit->setText(QString::fromUtf8(control.text));
  edit->SetDigitsOnly(control.style & kDigitsOnly);
  edit->SetUpperCase(control.style & kUpperCase);
  edit->SetReadOnly(control.style & kReadOnly);
  if (control.style & kRightAlign) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (control.style & kCenter) edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  // A limit of 0 or less sets none, and the edit keeps its own default.
  if (control.limit > 0) edit->SetLimitText(control.limit);
  return edit;
}

ComboBox* MakeCombo(const ControlTemplate& control, QWidget* parent) {
  auto* combo = new ComboBox(control.kind == ControlKind::kComboBox, parent);
  combo->SetSorted(control.style & kSort);
  const QString items = QString::fromUtf8(control.items ? control.items : "");
  // Splitting an empty string would still yield one item, so without this test a combo box with no
  // items would start with a blank entry. "a\nb" adds two entries.
  if (!items.isEmpty()) {
    for (const QString& item : items.split(u'\n')) combo->AddString(item);
  }
  return combo;
}

UpDown* MakeUpDown(const ControlTemplate& control, QWidget* parent) {
  auto* up_down = new UpDown(parent);
  up_down->SetAlignRight(control.style & kAlignRight);
  up_down->SetBuddyInt(control.style & kSetBuddyInt);
  up_down->SetArrowKeys(control.style & kArrowKeys);
  return up_down;
}

// Fallback for controls the factory declines. Each widget gets the dialog as its parent, which
// owns and deletes it.
QWidget* MakeDefaultWidget(const ControlTemplate& control, QWidget* parent) {
  const QString text = QString::fromUtf8(control.text);
  switch (control.kind) {
    case ControlKind::kStaticText:
      return MakeLabel(control, parent);
    case ControlKind::kEtchedFrame: {
      auto* frame = new QFrame(parent);
      frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
      return frame;
    }
    case ControlKind::kGroupBox:
      return new QGroupBox(text, parent);
    case ControlKind::kCheckBox:
      return new QCheckBox(text, parent);
    case ControlKind::kRadioButton:
      return new QRadioButton(text, parent);
    case ControlKind::kEdit:
      return MakeEdit(control, parent);
    case ControlKind::kUpDown:
      return MakeUpDown(control, parent);
    case ControlKind::kIpAddress:
      return new IpAddressEdit(parent);
    case ControlKind::kDropDownList:
    case ControlKind::kComboBox:
      return MakeCombo(control, parent);
    case ControlKind::kPushButton: {
      auto* button = new QPushButton(text, parent);
      // Inside a QDialog, Qt's auto-default buttons take over Enter as the focus moves. Here
      // EnterCommandId decides that from the template, so the feature is off and only the style
      // bit marks a default button.
      button->setAutoDefault(false);
      button->setDefault(control.style & kDefaultButton);
      return button;
    }
    case ControlKind::kPicture: {
      auto* picture = new QLabel(parent);
      picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      if (control.bitmap != 0) picture->setPixmap(LoadBitmapResource(control.bitmap));
      return picture;
    }
    case ControlKind::kProgressText: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      return bar;
    }
    case ControlKind::kTabArea:
      return new QWidget(parent);
  }
  return new QWidget(parent);
}

bool IsDropDown(const ControlTemplate& control) {
  return control.kind == ControlKind::kDropDownList || control.kind == ControlKind::kComboBox;
}

}  // namespace

// The font must be set before the units are computed, and the units before any rectangle is
// converted. Build comes last because the controls inherit the font and their size hints depend on
// it.
TemplateDialog::TemplateDialog(const DialogTemplate& dialog, QWidget* parent, const ControlFactory& factory)
    : QWidget(parent), dialog_(dialog) {
  setFont(MakeFont(QString::fromUtf8(dialog.font_face), dialog.point_size));
  units_ = BaseUnitsFromFont(font());
  setFixedSize(DialogRectToPixels(0, 0, dialog.cx, dialog.cy).size());
  Build(factory);
}

// Closing the window moves the focus out of its controls; by then the page that handles
// commands is gone, so nothing may reach OnCommand any more.
TemplateDialog::~TemplateDialog() {
  // The QWidget destructor deletes the children only after this body has run, and they can still
  // lose focus or change text while they go. Cutting every filter and connection here keeps those
  // events from calling into a half-destroyed dialog.
  for (QObject* child : findChildren<QObject*>()) {
    child->removeEventFilter(this);
    QObject::disconnect(child, nullptr, this, nullptr);
  }
}

QRect TemplateDialog::DialogRectToPixels(int x, int y, int cx, int cy) const {
  // The ui:: prefix is needed: the member of the same name hides the free function, so a plain
  // call would look only at the member.
  return ui::DialogRectToPixels(units_, x, y, cx, cy);
}

// One pass over the template. Texts, items, geometry and state are all set before Route connects
// the widget, so this setup raises no commands.
void TemplateDialog::Build(const ControlFactory& factory) {
  QWidget* previous = nullptr;
  for (const ControlTemplate& control : dialog_.controls) {
    QWidget* widget = MakeWidget(control, factory);
    QRect rect = DialogRectToPixels(control.x, control.y, control.cx, control.cy);
    // A drop-down's height in the template is that of its opened list; the closed box
    // takes its natural height.
    if (IsDropDown(control)) rect.setHeight(widget->sizeHint().height());
    widget->setGeometry(rect);
    if (control.style & kHidden) widget->setHidden(true);
    if (control.style & kDisabled) widget->setEnabled(false);
    // Tab skips controls without a tab stop; radio groups keep Qt's own arrow-key handling.
    const bool takes_tab = qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
                           (qobject_cast<QAbstractButton*>(widget) && control.kind != ControlKind::kRadioButton);
    // ClickFocus keeps the control usable with the mouse while Tab passes over it.
    if (takes_tab && !(control.style & kTabStop)) widget->setFocusPolicy(Qt::ClickFocus);
    // Controls with id -1 stay out of this map, so the accessors cannot reach them. If an id
    // occurs twice, the later control replaces the earlier one here, though both still send
    // commands with that id.
    if (control.id != -1) controls_[control.id] = Entry{widget, &control};
    ids_by_widget_[widget] = control.id;
    // Recorded before previous moves on, so the pair holds the control made just before the
    // up-down, or null when the up-down comes first.
    if (auto* up_down = qobject_cast<UpDown*>(widget)) up_downs_.emplace_back(up_down, previous);
    Route(widget, control);
    previous = widget;
  }
  BindUpDowns();
}

QWidget* TemplateDialog::MakeWidget(const ControlTemplate& control, const ControlFactory& factory) {
  QWidget* widget = factory ? factory(control, this) : nullptr;
  if (widget == nullptr) return MakeDefaultWidget(control, this);
  // The factory is handed the parent but may ignore it; setting it here makes sure the dialog owns
  // the widget.
  widget->setParent(this);
  return widget;
}

// Each up-down takes the control made just before it as its buddy.
void TemplateDialog::BindUpDowns() {
  for (auto& [up_down, before] : up_downs_) {
    auto* buddy = qobject_cast<QLineEdit*>(before);
    // An up-down that follows something other than a line edit, or nothing, stays unbound and
    // keeps its template rectangle.
    if (buddy == nullptr) continue;
    up_down->SetBuddy(buddy);
    up_down->AlignToBuddy();
  }
}

// Must be called once for each control, in template order, because current_radio_group_ carries
// over between calls. For example, radio A with kGroupStart and radio B without it share a group;
// an edit with kGroupStart then ends it, and a following radio C opens a new one. A control
// without that style between two radio buttons does not split them.
QButtonGroup* TemplateDialog::RadioGroupFor(const ControlTemplate& control) {
  if (control.kind != ControlKind::kRadioButton) {
    // Any control that starts a group ends the radio group before it.
    if (control.style & kGroupStart) current_radio_group_ = nullptr;
    return nullptr;
  }
  if (current_radio_group_ == nullptr || (control.style & kGroupStart)) {
    current_radio_group_ = new QButtonGroup(this);
  }
  return current_radio_group_;
}

void TemplateDialog::Route(QWidget* widget, const ControlTemplate& control) {
  const int id = control.id;
  // Asked for every control, not just buttons, since any kind can end the running radio group.
  QButtonGroup* group = RadioGroupFor(control);
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    if (group != nullptr) group->addButton(button);
    // clicked fires for the user's clicks and for click(), but not for setChecked, so SetCheck
    // raises no command.
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id, BN_CLICKED); });
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // activated reports only a choice by the user, even of the entry already selected; a change of
    // index by the program does not emit it.
    connect(combo, &QComboBox::activated, this, [this, id] { OnCommand(id, CBN_SELCHANGE); });
    if (combo->lineEdit() != nullptr) {
      // textEdited, unlike textChanged, stays silent when the program sets the text, so SetText on
      // an editable combo box sends no CBN_EDITCHANGE.
      connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, id] { OnCommand(id, CBN_EDITCHANGE); });
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // textChanged also fires for setText, so a page that calls SetText on an edit from its own
    // EN_UPDATE handler gets called again if the text differs.
    connect(edit, &QLineEdit::textChanged, this, [this, id] { OnCommand(id, EN_UPDATE); });
    edit->installEventFilter(this);
  } else if (auto* address = qobject_cast<IpAddressEdit*>(widget)) {
    connect(address, &IpAddressEdit::AddressEdited, this, [this, id] { OnCommand(id, EN_CHANGE); });
    connect(address, &IpAddressEdit::FocusLeft, this, [this, id] { OnCommand(id, EN_KILLFOCUS); });
  }
}

// Installed on line edits by Route. The command goes out before the edit itself handles the focus
// loss, and the event is then passed on so that the edit still sees it.
bool TemplateDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    const auto it = ids_by_widget_.find(watched);
    if (it != ids_by_widget_.end()) OnCommand(it->second, EN_KILLFOCUS);
  }
  return QWidget::eventFilter(watched, event);
}

// Enter clicks the push button that has the focus, otherwise the default button, otherwise
// it is IDOK; Escape is IDCANCEL.
int TemplateDialog::EnterCommandId() const {
  QWidget* focus = QApplication::focusWidget();
  if (qobject_cast<QPushButton*>(focus) != nullptr && isAncestorOf(focus)) {
    const auto it = ids_by_widget_.find(focus);
    // A focused button without an id cannot name a command, so the search goes on to the default
    // button.
    if (it != ids_by_widget_.end() && it->second != -1) return it->second;
  }
  // The first default button in template order wins.
  for (const ControlTemplate& control : dialog_.controls) {
    if (control.kind == ControlKind::kPushButton && (control.style & kDefaultButton) && control.id != -1) {
      return control.id;
    }
  }
  return IDOK;
}

void TemplateDialog::keyPressEvent(QKeyEvent* event) {
  // The keypad's Enter carries KeypadModifier, so that one is let through. With Shift, Ctrl or Alt
  // held, Enter and Escape are not commands and go to the base class.
  if (event->modifiers() & ~Qt::KeypadModifier) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      OnCommand(EnterCommandId(), BN_CLICKED);
      return;
    case Qt::Key_Escape:
      event->accept();
      OnCommand(IDCANCEL, BN_CLICKED);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void TemplateDialog::OnCommand(int /*id*/, Notification /*code*/) {}
void TemplateDialog::OnTimer(int /*id*/) {}

QWidget* TemplateDialog::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.widget;
}

const ControlTemplate* TemplateDialog::ControlTemplateOf(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.control;
}

ComboBox* TemplateDialog::Combo(int id) const { return ControlAs<ComboBox>(id); }
Edit* TemplateDialog::EditControl(int id) const { return ControlAs<Edit>(id); }
IpAddressEdit* TemplateDialog::IpAddress(int id) const { return ControlAs<IpAddressEdit>(id); }
UpDown* TemplateDialog::UpDownControl(int id) const { return ControlAs<UpDown>(id); }

void TemplateDialog::SetText(int id, const QString& text) {
  QWidget* widget = Control(id);
  if (widget == nullptr) return;
  // The order of these casts matters only where one type derives from another; a widget that
  // matches none of them falls through to its window title.
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(text);
  } else if (auto* combo = qobject_cast<ComboBox*>(widget)) {
    if (combo->isEditable()) {
      combo->setEditText(text);
    } else {
      const int index = combo->FindStringExact(-1, text);
      // A text that is not in the list leaves the selection as it was.
      if (index != CB_ERR) combo->SetCurSel(index);
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(text);
  } else if (auto* address = qobject_cast<IpAddressEdit*>(widget)) {
    address->SetText(text);
  } else {
    widget->setWindowTitle(text);
  }
}

QString TemplateDialog::GetText(int id) const {
  QWidget* widget = Control(id);
  if (widget == nullptr) return {};
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  if (auto* address = qobject_cast<IpAddressEdit*>(widget)) return address->Text();
  return widget->windowTitle();
}

void TemplateDialog::Enable(int id, bool enable) {
  if (QWidget* widget = Control(id)) widget->setEnabled(enable);
}

bool TemplateDialog::IsEnabled(int id) const {
  const QWidget* widget = Control(id);
  // isEnabled also takes the ancestors into account, so this is false for every control while the
  // dialog itself is disabled.
  return widget != nullptr && widget->isEnabled();
}

void TemplateDialog::Show(int id, bool show) {
  if (QWidget* widget = Control(id)) widget->setHidden(!show);
}

bool TemplateDialog::IsShown(int id) const {
  const QWidget* widget = Control(id);
  // isVisibleTo leaves out whether the dialog is on screen, so a control that is not hidden counts
  // as shown even before the window opens.
  return widget != nullptr && widget->isVisibleTo(this);
}

void TemplateDialog::SetCheck(int id, bool checked) {
  auto* button = ControlAs<QAbstractButton>(id);
  if (button == nullptr) return;
  // An exclusive group refuses to uncheck its checked button; a dialog may leave a radio
  // group with none checked.
  QButtonGroup* group = button->group();
  const bool exclusive = group != nullptr && group->exclusive();
  // Exclusivity is lifted just for the uncheck and restored after it. Checking needs no such step,
  // as the group then unchecks the other button itself.
  if (exclusive && !checked) group->setExclusive(false);
  button->setChecked(checked);
  if (exclusive && !checked) group->setExclusive(true);
}

bool TemplateDialog::GetCheck(int id) const {
  const auto* button = ControlAs<QAbstractButton>(id);
  return button != nullptr && button->isChecked();
}

// With first 10, last 12 and check 11, buttons 10 and 12 are cleared and then 11 is set. Ids in
// the range that belong to no button are skipped by SetCheck.
void TemplateDialog::CheckRadioButton(int first, int last, int check) {
  for (int id = first; id <= last; ++id) {
    if (id != check) SetCheck(id, false);
  }
  SetCheck(check, true);
}

void TemplateDialog::SetTextColor(int id, const QColor& color) {
  QWidget* widget = Control(id);
  if (widget == nullptr) return;
  QPalette palette = widget->palette();
  // Labels draw with WindowText, buttons with ButtonText and edits with Text, so all three are
  // set. The Disabled group is left alone, and a disabled control keeps its greyed look.
  for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
  }
  widget->setPalette(palette);
  widget->setAutoFillBackground(false);
}

void TemplateDialog::SetControlFont(int id, const QFont& font) {
  if (QWidget* widget = Control(id)) widget->setFont(font);
}

void TemplateDialog::SetBitmap(int id, const QPixmap& pixmap) {
  if (auto* label = ControlAs<QLabel>(id)) label->setPixmap(pixmap);
}

void TemplateDialog::SetTimer(int id, int milliseconds) {
  // A reference into the map: a new id inserts null here, and the assignment below fills that same
  // slot. A known id keeps its timer and connection, and start() begins the period afresh.
  QTimer*& timer = timers_[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
  }
  timer->start(milliseconds);
}

void TemplateDialog::KillTimer(int id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  // A page may kill a timer from inside OnTimer, while that timer is still emitting; deleteLater
  // puts off the deletion until control is back in the event loop. The entry goes at once, so
  // HasTimer is false and SetTimer can make a new one.
  it->second->deleteLater();
  timers_.erase(it);
}

bool TemplateDialog::HasTimer(int id) const { return timers_.count(id) != 0; }

}  // namespace ui
