/*
 * Asks the user to pick one row of a list and returns its zero-based index, or -1 when the dialog
 * is not accepted. An installed handler answers instead, and then no dialog is built.
 */
#include "ui/choice_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {
namespace {

ChoiceHandler& InstalledChoiceHandler() {
  static ChoiceHandler handler;
  return handler;
}

}  // namespace

// Hands back the handler it replaces, so a caller can put it back afterwards.
ChoiceHandler SetChoiceHandler(ChoiceHandler handler) {
  ChoiceHandler previous = std::move(InstalledChoiceHandler());
  InstalledChoiceHandler() = std::move(handler);
  return previous;
}

int ChooseItem(QWidget* parent, const QString& caption, const QString& prompt, const QStringList& items) {
  if (const ChoiceHandler& handler = InstalledChoiceHandler()) return handler({caption, prompt, items});
  QDialog dialog(parent);
  dialog.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(prompt, &dialog);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* list = new QListWidget(&dialog);
  list->addItems(items);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  // Nothing is chosen until the user picks a row.
  ok->setEnabled(false);
  // Keeps OK from turning into the default when it gains focus; Cancel holds that role, so Enter
  // pressed in the list ends with -1.
  ok->setAutoDefault(false);
  buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
  layout->addWidget(buttons);
  QObject::connect(list, &QListWidget::currentRowChanged, ok, [ok](int row) { ok->setEnabled(row >= 0); });
  // Bypasses the OK button; the press that starts the double click has already made that row
  // current, so currentRow() returns it.
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  list->setCurrentRow(-1);
  if (dialog.exec() != QDialog::Accepted) return -1;
  return list->currentRow();
}

}  // namespace ui
