/*
 * Shows the projector's line settings and command rows from the settings image and writes the
 * user's changes back through the document. An EditorState carries the values: UpdateFromImage
 * makes one from the image and ShowState puts it into the controls, while OnCommand takes
 * StateToWrite, updates the image and sends the bytes concerned. List values are item data, with
 * -1 for no choice. The ready_ flag stops list changes from being written before the first
 * UpdateFromImage and while the program itself fills the controls.
 */
#include "pages/projector/CSubPROJ1.h"

#include <QCheckBox>
#include <QStringList>

#include "platform/language_texts.h"

#include "pages/not_set_fields.h"
#include "pages/page_language.h"
#include "projector/command_text.h"
#include "pages/projector/send_writes.h"
#include "protocol/frame.h"
#include "protocol/settings_image.h"
#include "document/CMainDoc.h"
#include "res/dialog_ids.h"
#include "res/ids_projector_rs232.h"
#include "ui/combo_box.h"

namespace {
namespace p = protocol;

constexpr const char* kSendCounts[] = {"1", "2", "3", "4"};
// The position in the list is the value the rest of the code handles: "1.5" is 2.
constexpr const char* kIntervals[] = {"0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0"};

// Each entry's item data is its position.
template <class Texts>
void Fill(ui::ComboBox* list, const Texts& entries) {
  if (list == nullptr) return;
  // Old entries go first, so filling a list again does not double them.
  list->ResetContent();
  std::intptr_t position = 0;
  for (const auto& entry : entries) list->SetItemData(list->AddString(QString::fromUtf8(entry)), position++);
}

// Each control with the setting it shows, for a partial profile's not-set marks. The
// names point into the settings table, so the list is built once.
std::vector<pages::SettingControl> BuildSettingControls() {
  std::vector<pages::SettingControl> controls = {
      {IDC_PROJRS_COMBO_BAUDRATE, pages::SettingNameAt(p::kProjectorBaudIndex)},
      {IDC_PROJRS_COMBO_DATABITS, pages::SettingNameAt(p::kProjectorLineFrame, p::kLineDataBitsMask)},
      {IDC_PROJRS_COMBO_STOPBITS, pages::SettingNameAt(p::kProjectorLineFrame, p::kLineStopBitsMask)},
      {IDC_PROJRS_COMBO_PARITY, pages::SettingNameAt(p::kProjectorLineFrame, p::kLineParityMask)},
      {IDC_PROJRS_CHECK_CHARMODE, pages::SettingNameAt(p::kProjectorFlags, p::kProjectorShowAsText)}};
  for (int row = 1; row <= kProjRsRowCount; ++row) {
    const int record = p::Rs232RecordOffset(row - 1);
    const int base = ProjRsRowBase(row);
    controls.push_back({base + kProjRsEdit, pages::SettingNameAt(record + p::kRecordLength)});
    controls.push_back({base + kProjRsSendCount, pages::SettingNameAt(record + p::kRecordTiming, p::kRecordCountMask)});
    controls.push_back({base + kProjRsInterval, pages::SettingNameAt(record + p::kRecordTiming, p::kRecordIntervalMask)});
  }
  return controls;
}

// Built at the first call and shared by all instances; it depends on the settings table alone, not
// on a document.
const std::vector<pages::SettingControl>& SettingControls() {
  static const std::vector<pages::SettingControl> controls = BuildSettingControls();
  return controls;
}

// Integer division drops the part: id 3122 is 11 past 3111, which gives row 1 here and part 1 in
// PartOf.
int RowOf(int id) { return (id - 3111) / 10; }
int PartOf(int id) { return (id - 3111) % 10; }
// The row base itself is outside, since the parts are added to it; the last id inside is the
// button of the last row. RowOf and PartOf mean something only for ids that pass this test.
bool InRows(int id) { return id > ProjRsRowBase(1) && id <= ProjRsRowBase(kProjRsRowCount) + kProjRsButton; }

}  // namespace

// The dialog template must exist, as its pointer is dereferenced at once. The lists are filled
// here but nothing is selected from the image, and ready_ stays false until UpdateFromImage has
// run.
CSubPROJ1::CSubPROJ1(CMainDoc& document, QWidget* parent)
    : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_PROJECTOR_RS232), parent), document_(document) {
  if (ui::ComboBox* baud = Combo(IDC_PROJRS_COMBO_BAUDRATE)) {
    baud->ResetContent();
    for (std::size_t i = 0; i < p::kProjectorBaudRates.size(); ++i) {
      baud->SetItemData(baud->AddString(QString::number(p::kProjectorBaudRates[i])), static_cast<std::intptr_t>(i));
    }
  }
  const char* data_bits[] = {"8", "9"};
  Fill(Combo(IDC_PROJRS_COMBO_DATABITS), data_bits);
  Fill(Combo(IDC_PROJRS_COMBO_STOPBITS), projector::kStopBitsTexts);
  Fill(Combo(IDC_PROJRS_COMBO_PARITY), projector::kParityTexts);
  for (int row = 1; row <= kProjRsRowCount; ++row) {
    Fill(Combo(ProjRsRowBase(row) + kProjRsSendCount), kSendCounts);
    Fill(Combo(ProjRsRowBase(row) + kProjRsInterval), kIntervals);
  }
}

void CSubPROJ1::ApplyLanguage() { pages::ApplyTemplateTexts(*this); }

// Gives -1 both for a missing list and for one without a choice, so callers need no separate test.
int CSubPROJ1::Selection(int list) const {
  const ui::ComboBox* combo = Combo(list);
  if (combo == nullptr || combo->GetCurSel() < 0) return -1;
  return static_cast<int>(combo->GetItemData(combo->GetCurSel()));
}

// The counterpart of Selection: a negative index clears the choice, any other is looked up by item
// data.
void CSubPROJ1::Select(int list, int index) {
  ui::ComboBox* combo = Combo(list);
  if (combo == nullptr) return;
  if (index < 0) {
    combo->SetCurSel(-1);
  } else {
    combo->SelectItemData(index);
  }
}

// Rows count from 1, as their control ids do, while the rows array of an EditorState starts at 0.
projector::CommandRow CSubPROJ1::Row(int row) const {
  const int base = ProjRsRowBase(row);
  return {GetText(base + kProjRsEdit).toStdString(), Selection(base + kProjRsSendCount),
          Selection(base + kProjRsInterval)};
}

projector::EditorState CSubPROJ1::State() const {
  projector::EditorState state;
  state.line = {Selection(IDC_PROJRS_COMBO_BAUDRATE), Selection(IDC_PROJRS_COMBO_DATABITS),
                Selection(IDC_PROJRS_COMBO_STOPBITS), Selection(IDC_PROJRS_COMBO_PARITY)};
  state.character_mode = GetCheck(IDC_PROJRS_CHECK_CHARMODE);
  for (int row = 1; row <= kProjRsRowCount; ++row) state.rows[static_cast<std::size_t>(row - 1)] = Row(row);
  return state;
}

// A control shown as not set stands for what the image holds: writing its row or its
// byte must neither change nor name that setting. Elsewhere this is State().
projector::EditorState CSubPROJ1::StateToWrite() const {
  projector::EditorState state = State();
  // A full image or file has no unset controls, so what is shown is what gets written.
  if (!document_.IsPartial()) return state;
  // The shown state goes in as well, as the source for list values that the image does not name.
  const projector::EditorState stored = projector::EditorStateFromImage(document_.Image(), state);
  // True only for a control whose setting the document does not give; an id without an entry in
  // the list is never replaced.
  const auto take_stored = [this](int id) {
    for (const pages::SettingControl& control : SettingControls())
      if (control.id == id) return !document_.IsSet(control.setting);
    return false;
  };
  // Both conditions count. A choice the user has just made is 0 or more and wins over the image,
  // even if the setting is not yet named. For example, with send count "2" chosen (1) and the
  // interval still unset (-1), only the interval is taken from the image.
  const auto keep = [&](int id, int& shown, int stored_value) {
    if (shown < 0 && take_stored(id)) shown = stored_value;
  };
  keep(IDC_PROJRS_COMBO_BAUDRATE, state.line.baud, stored.line.baud);
  keep(IDC_PROJRS_COMBO_DATABITS, state.line.data_bits, stored.line.data_bits);
  keep(IDC_PROJRS_COMBO_STOPBITS, state.line.stop_bits, stored.line.stop_bits);
  keep(IDC_PROJRS_COMBO_PARITY, state.line.parity, stored.line.parity);
  const auto* mode = ControlAs<QCheckBox>(IDC_PROJRS_CHECK_CHARMODE);
  // Half checked means not touched by the user; once clicked, the box speaks for itself.
  if (mode != nullptr && mode->checkState() == Qt::PartiallyChecked && take_stored(IDC_PROJRS_CHECK_CHARMODE))
    state.character_mode = stored.character_mode;
  for (int row = 1; row <= kProjRsRowCount; ++row) {
    const auto index = static_cast<std::size_t>(row - 1);
    const int base = ProjRsRowBase(row);
    projector::CommandRow& shown = state.rows[index];
    // An empty text is replaced only while the setting is unnamed. In a row the profile does name,
    // empty is the user's own value and stays empty.
    if (shown.text.empty() && take_stored(base + kProjRsEdit)) shown.text = stored.rows[index].text;
    keep(base + kProjRsSendCount, shown.send_count, stored.rows[index].send_count);
    keep(base + kProjRsInterval, shown.interval, stored.rows[index].interval);
  }
  return state;
}

// Needed after an import, because otherwise StateToWrite would go on replacing empty controls with
// the image's old values in a partial profile.
void CSubPROJ1::NameShownSettings() {
  for (const pages::SettingControl& control : SettingControls()) document_.NameSetting(control.setting);
}

void CSubPROJ1::ShowState(const projector::EditorState& state) {
  // The former value is restored at the end rather than true, because UpdateFromImage calls this
  // with the flag down and still has controls to mark afterwards.
  const bool was_ready = ready_;
  ready_ = false;
  SetCheck(IDC_PROJRS_CHECK_CHARMODE, state.character_mode);
  Select(IDC_PROJRS_COMBO_BAUDRATE, state.line.baud);
  Select(IDC_PROJRS_COMBO_DATABITS, state.line.data_bits);
  Select(IDC_PROJRS_COMBO_STOPBITS, state.line.stop_bits);
  Select(IDC_PROJRS_COMBO_PARITY, state.line.parity);
  for (int row = 1; row <= kProjRsRowCount; ++row) {
    const projector::CommandRow& command = state.rows[static_cast<std::size_t>(row - 1)];
    const int base = ProjRsRowBase(row);
    SetText(base + kProjRsEdit, QString::fromStdString(command.text));
    Select(base + kProjRsSendCount, command.send_count);
    Select(base + kProjRsInterval, command.interval);
  }
  ready_ = was_ready;
}

void CSubPROJ1::UpdateFromImage() {
  ready_ = false;
  // Lists keep their selection for values they have no entry for.
  ShowState(projector::EditorStateFromImage(document_.Image(), State()));
  // Has to follow ShowState, which would otherwise fill the controls marked here as not set.
  pages::ShowNotSet(*this, document_, SettingControls());
  // Only a controller can try a command; a file has nothing to run it on.
  for (int row = 1; row <= kProjRsRowCount; ++row) Enable(ProjRsRowBase(row) + kProjRsButton, !document_.IsFile());
  ready_ = true;
}

// The row is 1 to 8. The command comes from StateToWrite, so an unset count or interval keeps the
// image's value; without force, projector::WriteCommandRow gives only the writes for what differs.
void CSubPROJ1::WriteCommandRow(int row, bool force) {
  const projector::CommandRow command = StateToWrite().rows[static_cast<std::size_t>(row - 1)];
  projector::SendWrites(document_, projector::WriteCommandRow(document_.Image(), row, command, force));
  // The row stores what the syntax gives; what it could not read is named, not dropped
  // in silence.
  const std::vector<std::u16string> unknown =
      projector::UnknownTokens(GetText(ProjRsRowBase(row) + kProjRsEdit).toStdU16String());
  if (unknown.empty()) return;
  QStringList shown;
  for (const std::u16string& token : unknown) {
    QString text = QString::fromStdU16String(token);
    // Control characters are shown as escapes, so that a line break inside a token does not break
    // the note.
    text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
    shown << u'"' + text + u'"';
  }
  emit StatusNote(QString::fromStdString(platform::CurrentLanguage().GetFormattedText(
      "IDS_MSG_COMMAND_UNKNOWN_TOKENS", {std::int64_t{row}, shown.join(QStringLiteral(", ")).toStdString()})));
}

void CSubPROJ1::WriteAll() { projector::SendWrites(document_, projector::WriteAll(document_.Image(), StateToWrite())); }

// Sends one byte as the image holds it, so the caller must store the new value there first.
void CSubPROJ1::WriteByte(int offset) {
  projector::SendWrites(document_, {projector::MakeWrite(document_.Image(), offset, 1)});
}

void CSubPROJ1::OnCharacterMode() {
  std::uint8_t& flags = document_.Image()[p::kProjectorFlags];
  const bool character_mode = GetCheck(IDC_PROJRS_CHECK_CHARMODE);
  // Changes this one bit and keeps the other flags in the byte.
  flags = static_cast<std::uint8_t>(character_mode ? (flags | p::kProjectorShowAsText)
                                                   : (flags & ~p::kProjectorShowAsText));
  WriteByte(p::kProjectorFlags);
  // Only the display changes; the commands are not written.
  for (int row = 1; row <= kProjRsRowCount; ++row) {
    const int edit = ProjRsRowBase(row) + kProjRsEdit;
    // The parser takes no mode, so the text as shown is first turned into bytes and these are then
    // written out in the new mode. The image's commands are not read, which keeps an edit that has
    // not been stored yet.
    const projector::CommandBytes bytes = projector::TextToBytes(GetText(edit).toStdU16String());
    SetText(edit, QString::fromStdString(projector::BytesToText(bytes.bytes.data(), bytes.length, character_mode)));
  }
}

void CSubPROJ1::OnCommand(int id, ui::Notification code) {
  if (id == ui::IDOK || id == ui::IDCANCEL) return;  // Enter and Escape never close the sub-page
  std::uint8_t* image = document_.Image();
  if (id == IDC_PROJRS_CHECK_CHARMODE && code == ui::BN_CLICKED) {
    OnCharacterMode();
    return;
  }
  // List changes count only when ready_ is up; those that arrive while the program fills the lists
  // fall through and write nothing.
  if (code == ui::CBN_SELCHANGE && ready_) {
    // Taken after the change, so it holds the new choice, and the image's values for lists still
    // shown as not set.
    const projector::EditorState state = StateToWrite();
    if (id == IDC_PROJRS_COMBO_BAUDRATE) {
      image[p::kProjectorBaudIndex] = projector::BaudByte(state.line);
      WriteByte(p::kProjectorBaudIndex);
      return;
    }
    if (id == IDC_PROJRS_COMBO_DATABITS || id == IDC_PROJRS_COMBO_STOPBITS || id == IDC_PROJRS_COMBO_PARITY) {
      // Three lists share this byte, so it is rebuilt from the whole line state together with its
      // present value, whichever list changed.
      image[p::kProjectorLineFrame] = projector::FormatByte(image[p::kProjectorLineFrame], state.line);
      WriteByte(p::kProjectorLineFrame);
      return;
    }
  }
  if (!InRows(id)) return;
  const int row = RowOf(id);
  const int part = PartOf(id);
  if (code == ui::CBN_SELCHANGE && ready_ && (part == kProjRsSendCount || part == kProjRsInterval)) {
    // Send count and interval share the timing byte, so both are read even though only one
    // changed. In a partial profile the other may be unset, and StateToWrite then supplies its
    // stored value.
    const projector::CommandRow command = StateToWrite().rows[static_cast<std::size_t>(row - 1)];
    const int offset = p::Rs232RecordOffset(row - 1) + p::kRecordTiming;
    image[offset] = projector::TimingByte(command.send_count, command.interval);
    WriteByte(offset);
  } else if (code == ui::EN_KILLFOCUS && part == kProjRsEdit) {
    // Leaving the field without a change sends nothing for the row, as the write is not forced.
    WriteCommandRow(row, false);
  } else if (code == ui::BN_CLICKED && part == kProjRsButton) {
    // Queued after the row's writes, so the controller stores a changed command first.
    WriteCommandRow(row, false);
    // The selectors start at 0, so row 1 uses the first.
    document_.RunCommand(projector::kRowSelectors[static_cast<std::size_t>(row - 1)]);
  }
}
