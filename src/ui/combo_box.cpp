/*
 * Maps list operations onto QComboBox while keeping its automatic selection from showing through.
 * Additions end up in InsertString, which notes the selection and edit text before inserting and
 * has KeepSelection put them back. Text searches share the wrapping scan in FindFrom, while item
 * data is compared through GetItemData. Indexes are checked before Qt sees them.
 */
#include "ui/combo_box.h"

#include <QLineEdit>

#include "ui/notifications.h"

namespace ui {

ComboBox::ComboBox(bool editable, QWidget* parent) : QComboBox(parent) {
  setEditable(editable);
  if (editable) setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(20);
}

int ComboBox::AddString(const QString& text) {
  int index = count();
  if (sorted_) {
    // Passing over equal entries as well puts a duplicate after the ones already there: adding "b"
    // to "a", "B", "c" gives index 2. The scan stops at the first larger entry, so it relies on
    // the list being in order already.
    index = 0;
    while (index < count() && itemText(index).compare(text, Qt::CaseInsensitive) <= 0) ++index;
  }
  return InsertString(index, text);
}

int ComboBox::InsertString(int index, const QString& text) {
  if (index < -1 || index > count()) return CB_ERR;
  if (index == -1) index = count();
  // Both values must be read before insertItem(), which can change them.
  const int previous = currentIndex();
  const QString previous_text = isEditable() ? currentText() : QString();
  insertItem(index, text, QVariant::fromValue<qlonglong>(0));
  // An entry put at or before the selected one moves it down: with 2 selected, inserting at 1
  // expects 3, inserting at 3 still expects 2.
  KeepSelection(previous < 0 ? -1 : (index <= previous ? previous + 1 : previous), previous_text);
  return index;
}

int ComboBox::DeleteString(int index) {
  if (index < 0 || index >= count()) return CB_ERR;
  removeItem(index);
  return count();
}

void ComboBox::ResetContent() { clear(); }

QString ComboBox::GetLBText(int index) const {
  return index >= 0 && index < count() ? itemText(index) : QString();
}

int ComboBox::SetCurSel(int index) {
  if (index < 0 || index >= count()) {
    setCurrentIndex(-1);
    return CB_ERR;
  }
  setCurrentIndex(index);
  return index;
}

bool ComboBox::SetItemData(int index, std::intptr_t value) {
  if (index < 0 || index >= count()) return false;
  setItemData(index, QVariant::fromValue<qlonglong>(value));
  return true;
}

std::intptr_t ComboBox::GetItemData(int index) const {
  if (index < 0 || index >= count()) return CB_ERR;
  return static_cast<std::intptr_t>(itemData(index).toLongLong());
}

template <class Match>
int ComboBox::FindFrom(int start, Match match) const {
  const int n = count();
  // With three entries and start 1 the order is 2, 0, 1, so the start entry itself is tried last.
  // Starting from the last entry gives first == n, which the modulo turns into 0; an empty list
  // never reaches the modulo.
  const int first = (start < 0 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (first + k) % n;
    if (match(i)) return i;
  }
  return CB_ERR;
}

int ComboBox::FindStringExact(int start, const QString& text) const {
  return FindFrom(start, [&](int i) { return itemText(i).compare(text, Qt::CaseInsensitive) == 0; });
}

int ComboBox::FindString(int start, const QString& prefix) const {
  return FindFrom(start, [&](int i) { return itemText(i).startsWith(prefix, Qt::CaseInsensitive); });
}

int ComboBox::FindItemData(std::intptr_t value) const {
  for (int i = 0; i < count(); ++i) {
    if (GetItemData(i) == value) return i;
  }
  return CB_ERR;
}

int ComboBox::SelectItemData(std::intptr_t value) {
  const int index = FindItemData(value);
  if (index != CB_ERR) setCurrentIndex(index);
  return index;
}

void ComboBox::KeepSelection(int previous_index, const QString& previous_text) {
  if (currentIndex() == previous_index) return;
  // Clearing the index also clears the edit text, so the saved text has to be set after this.
  setCurrentIndex(previous_index);
  if (isEditable() && previous_index < 0) setEditText(previous_text);
}

}  // namespace ui
