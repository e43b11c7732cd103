/*
 * Builds the whole dialog once, in the constructor, from a finished comparison, and writes nothing
 * to a controller itself. Each difference becomes a table row and, at the same index, an entry in
 * rows_, which is how a check box leads back to its setting. The check boxes are the only record
 * of the user's choice: Chosen reads them afresh on each call, and a changed item makes
 * UpdateApplyButton ask Chosen again. The two buttons just accept or reject the dialog, leaving
 * Chosen to be read afterwards.
 */
#include "app/CConfigPreviewDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/setting_labels.h"
#include "config/restore_policy.h"
#include "pages/page_language.h"
#include "platform/language_texts.h"

namespace {

using pages::LanguageText;


// The length is passed along because a string_view need not end in a null character.
QString FromView(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// The comparison and notes are read only during construction, but rows_ keeps the setting
// pointers, so the settings themselves must outlive the dialog.
CConfigPreviewDlg::CConfigPreviewDlg(const config::Comparison& comparison, const Notes& notes, QWidget* parent)
    : QDialog(parent), other_bytes_(notes.other_bytes) {
  setObjectName(QStringLiteral("config_preview"));
  setWindowTitle(LanguageText("IDD_CONFIG_PREVIEW"));
  auto* layout = new QVBoxLayout(this);

  QStringList lines;
  if (notes.partial) lines << LanguageText("IDC_CONFIG_PREVIEW_PARTIAL");
  if (notes.other_controller)
    lines << (notes.file_mac.isEmpty() ? LanguageText("IDC_CONFIG_PREVIEW_NO_MAC")
                                       : pages::FormattedLanguageText("IDC_CONFIG_PREVIEW_OTHER_MAC", {notes.file_mac.toStdString()}));
  // A file that names no firmware version gives no note, whatever the controller runs.
  if (!notes.file_firmware.isEmpty() && notes.file_firmware != notes.controller_firmware)
    lines << pages::FormattedLanguageText("IDC_CONFIG_PREVIEW_FIRMWARE",
                       {notes.file_firmware.toStdString(), notes.controller_firmware.toStdString()});
  if (notes.other_bytes > 0)
    lines << pages::FormattedLanguageText("IDC_CONFIG_PREVIEW_OTHER_BYTES", {std::int64_t{notes.other_bytes}});
  notes_ = new QLabel(lines.join('\n'), this);
  notes_->setObjectName(QStringLiteral("notes"));
  notes_->setWordWrap(true);
  // The MAC and firmware words shown here are plain data; without this, QLabel could take
  // markup-like characters in them for rich text.
  notes_->setTextFormat(Qt::PlainText);
  notes_->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
  notes_->setVisible(!lines.isEmpty());
  layout->addWidget(notes_);

  table_ = new QTableWidget(static_cast<int>(comparison.differ.size()), 3, this);
  table_->setObjectName(QStringLiteral("differences"));
  table_->setHorizontalHeaderLabels({LanguageText("IDC_CONFIG_PREVIEW_SETTING"), LanguageText("IDC_CONFIG_PREVIEW_CONTROLLER"),
                                     LanguageText("IDC_CONFIG_PREVIEW_FILE")});
  table_->verticalHeader()->setVisible(false);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  int row = 0;
  for (const config::Difference& d : comparison.differ) {
    // Must stay in step with row: entry 2 of rows_ is the setting shown in table row 2.
    rows_.push_back(d.setting);
    auto* name = new QTableWidgetItem(app::SettingLabel(*d.setting));
    name->setToolTip(FromView(d.setting->name));  // the name the file and `orvane` use
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // The flag is negated: the policy is told whether the file belongs to this same controller.
    name->setCheckState(config::RestoredByDefault(*d.setting, !notes.other_controller) ? Qt::Checked : Qt::Unchecked);
    table_->setItem(row, kColumnSetting, name);
    table_->setItem(row, kColumnController, new QTableWidgetItem(app::SettingValueWords(*d.setting, d.controller_value)));
    table_->setItem(row, kColumnFile, new QTableWidgetItem(app::SettingValueWords(*d.setting, d.file_value)));
    for (int column = kColumnController; column <= kColumnFile; ++column)
      table_->item(row, column)->setFlags(Qt::ItemIsEnabled);
    ++row;
  }
  table_->resizeColumnsToContents();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setMinimumSize(640, 320);
  layout->addWidget(table_);

  // Counts the differing rows, not the checked ones, so it stays the same when boxes are cleared.
  counts_ = new QLabel(pages::FormattedLanguageText("IDC_CONFIG_PREVIEW_COUNTS",
                                 {static_cast<std::int64_t>(comparison.differ.size()), std::int64_t{comparison.same}}),
                       this);
  counts_->setObjectName(QStringLiteral("counts"));
  layout->addWidget(counts_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  apply_ = new QPushButton(LanguageText("IDC_CONFIG_PREVIEW_APPLY"), this);
  apply_->setObjectName(QStringLiteral("apply"));
  auto* cancel = new QPushButton(LanguageText("IDC_CONFIG_PREVIEW_CANCEL"), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  buttons->addWidget(apply_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Connected only after the table is filled and apply_ exists, since the slot uses both; the
  // first state therefore needs the direct call below.
  connect(table_, &QTableWidget::itemChanged, this, [this] { UpdateApplyButton(); });
  UpdateApplyButton();
}

std::vector<const config::Setting*> CConfigPreviewDlg::Chosen() const {
  std::vector<const config::Setting*> chosen;
  for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
    // The constructor gave every row an item in this column, so the pointer is not null. Sorting
    // the table would break the match with rows_.
    if (table_->item(row, kColumnSetting)->checkState() == Qt::Checked)
      chosen.push_back(rows_[static_cast<std::size_t>(row)]);
  }
  return chosen;
}

QString CConfigPreviewDlg::NotesText() const { return notes_->text(); }

// The other bytes have no row to check, so they alone keep Apply usable: no box checked with 3
// such bytes enables it, no box with 0 disables it.
void CConfigPreviewDlg::UpdateApplyButton() { apply_->setEnabled(!Chosen().empty() || other_bytes_ > 0); }
