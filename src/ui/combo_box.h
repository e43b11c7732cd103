#pragma once
// Drop-down list or editable combo box with the list operations page code uses: entries
// with item data, selection by index (-1 for none), searches by text and by item data.
// Nothing is selected after entries are added, as on Windows; programmatic changes send no
// notification, only the user's choice does (CBN_SELCHANGE through the dialog).
#include <QComboBox>
#include <cstdint>

namespace ui {

class ComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ComboBox(bool editable, QWidget* parent = nullptr);

  // Sorted lists insert each new entry in case-insensitive order.
  void SetSorted(bool sorted) { sorted_ = sorted; }
  bool IsSorted() const { return sorted_; }

  int AddString(const QString& text);               // index of the new entry
  int InsertString(int index, const QString& text); // -1 appends; CB_ERR for a bad index
  int DeleteString(int index);                      // entries left, or CB_ERR
  void ResetContent();
  int GetCount() const { return count(); }
  QString GetLBText(int index) const;                // "" for a bad index

  int GetCurSel() const { return currentIndex(); }
  // Selects an entry; -1 (or a bad index) clears the selection and gives CB_ERR.
  int SetCurSel(int index);

  bool SetItemData(int index, std::intptr_t value);  // false for a bad index
  std::intptr_t GetItemData(int index) const;       // CB_ERR for a bad index

  // Searches start after `start` (-1: from the first entry) and wrap; case-insensitive.
  int FindStringExact(int start, const QString& text) const;
  int FindString(int start, const QString& prefix) const;
  int FindItemData(std::intptr_t value) const;  // first entry with that data, or CB_ERR
  // Selects the first entry with that data; keeps the current selection when none has it.
  int SelectItemData(std::intptr_t value);

 private:
  template <class Match>
  int FindFrom(int start, Match match) const;
  // Adding to an empty QComboBox selects the new entry; undo that, keeping any edit text.
  void KeepSelection(int previous_index, const QString& previous_text);

  bool sorted_ = false;
};

}  // namespace ui
