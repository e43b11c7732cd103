/*
 * Shows the projector's name and control method from the document's image and sends edits back as
 * block writes. UpdateFromImage reads the method flag and shows the matching sub-page through
 * ShowSubPage; OnCommand routes a new method, a left name field and the two file buttons to their
 * handlers. The document's image is the shared state: handlers send changes through SendWrites,
 * which gives them to the document in order. Import and export work on the RS-232 editor and
 * return at once unless the list shows RS-232.
 */
#include "pages/projector/CTabPagePROJ.h"

#include <QFile>
#include <system_error>

#include "config/protocol_checks.h"
#include "pages/page_language.h"
#include "pages/page_style.h"
#include "platform/language_texts.h"
#include "platform/text_field.h"
#include "platform/utf8.h"
#include "pages/projector/CSubPROJ1.h"
#include "pages/projector/CSubPROJ2.h"
#include "projector/command_set.h"
#include "projector/projector_folder.h"
#include "projector/protocol_file.h"
#include "pages/projector/send_writes.h"
#include "protocol/settings_image.h"
#include "document/CMainDoc.h"
#include "pages/not_set_fields.h"
#include "registry/registry_store.h"
#include "res/dialog_ids.h"
#include "res/ids_projector_page.h"
#include "ui/combo_box.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

namespace {
namespace p = protocol;

// The list offers RS-232 only; a controller set to PJLink shows no selection.
constexpr std::intptr_t kMethodRs232 = 0;

// Each of the first three keys names one text with two parts: the message part is the filter or
// the box's text, the caption part the default extension or the box's title. The last is read
// whole, for the status line.
constexpr char kFilterKey[] = "IDS_FILTER_PROJ232";
constexpr char kReadErrorKey[] = "IDS_PROJMSG_FILE_READ_ERROR";
constexpr char kWriteErrorKey[] = "IDS_PROJMSG_FILE_WRITE_ERROR";
constexpr char kDefaultLineKey[] = "IDS_PROJMSG_EXPORT_DEFAULT_SERIAL";

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The filter before the text's last line break, the default extension after it.
ui::FileDialogOptions DialogOptions(bool with_extension) {
  const platform::LanguageTexts& language = platform::CurrentLanguage();
  ui::FileDialogOptions options;
  options.filter = Text(language.GetMessagePart(kFilterKey));
  if (with_extension) options.default_extension = Text(language.GetCaptionPart(kFilterKey)).trimmed();
  // decodeName undoes the encodeName used when the folder was remembered, so a name with non-ASCII
  // letters comes back as it was picked.
  options.initial_folder = QFile::decodeName(projector::ReadProjectorFolder(registry::DefaultStorePath()).c_str());
  return options;
}

// The box shows the message, an empty line, the path and the system's reason. The reason arrives
// in the locale's encoding, unlike the UTF-8 language texts, and so is converted separately.
void TellFileError(QWidget* parent, const char* key, const QString& path, const std::error_code& error) {
  const platform::LanguageTexts& language = platform::CurrentLanguage();
  const QString text = Text(language.GetMessagePart(key)) + QStringLiteral("\n\n") + path + QStringLiteral("\n") +
                       QString::fromLocal8Bit(error.message().c_str());
  ui::MessageBox(parent, text, Text(language.GetCaptionPart(key)), ui::MB_OK | ui::MB_ICONERROR);
}

}  // namespace

// Both sub-pages are children of this page, so Qt deletes them with it and the raw pointers own
// nothing.
CTabPagePROJ::CTabPagePROJ(CMainDoc& document, QWidget* parent)
    : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_PROJECTOR_PAGE), parent),
      document_(document),
      rs232_(new CSubPROJ1(document, this)),
      pjlink_(new CSubPROJ2(document, this)) {
  pages::StyleHeader(*this, IDC_PAGEPROJ_HEADER);
  if (ui::ComboBox* method = Combo(IDC_PROJ_COMBO_TYPE)) {
    method->ResetContent();
    // AddString returns the new row's index, which SetItemData needs. Later code compares the item
    // data, not the row or its text.
    method->SetItemData(method->AddString(QStringLiteral("RS-232")), kMethodRs232);
  }
  const QRect host = Control(IDC_PROJ_FRAME_SUBPAGE)->geometry();
  connect(rs232_, &CSubPROJ1::StatusNote, this, &CTabPagePROJ::StatusNote);
  // Both sub-pages share the frame's top-left corner and would overlap, so they stay hidden until
  // ShowSubPage picks one.
  for (QWidget* sub : {static_cast<QWidget*>(rs232_), static_cast<QWidget*>(pjlink_)}) {
    sub->move(host.topLeft());
    sub->hide();
  }
}

void CTabPagePROJ::ApplyLanguage() {
  pages::ApplyTemplateTexts(*this);
  rs232_->ApplyLanguage();
  pjlink_->ApplyLanguage();
}

void CTabPagePROJ::UpdateFromImage() {
  const std::uint8_t* image = document_.Image();
  const bool pjlink = (image[p::kProjectorFlags] & p::kProjectorPjlink) != 0;
  if (ui::ComboBox* method = Combo(IDC_PROJ_COMBO_TYPE)) method->SelectItemData(pjlink ? 1 : 0);
  // Names are stored as UTF-8; bytes that are not are shown replaced.
  const std::string name = platform::ReadTextField(image + p::kProjectorName, p::kProjectorNameSize);
  SetText(IDC_PROJ_EDIT_NAME, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  pages::ShowNotSet(*this, document_, {{IDC_PROJ_EDIT_NAME, "projector.name"}, {IDC_PROJ_COMBO_TYPE, "projector.control"}});
  ShowSubPage(pjlink);
}

// The page that does not match the method is hidden before the other is shown.
void CTabPagePROJ::ShowSubPage(bool pjlink) {
  if (pjlink) {
    rs232_->hide();
    pjlink_->show();
    // Just the page being shown is refilled. The hidden one may be out of date, which is harmless
    // because it is filled when its turn comes.
    pjlink_->UpdateFromImage();
  } else {
    pjlink_->hide();
    rs232_->show();
    rs232_->UpdateFromImage();
  }
  // The buttons follow the sub-page, while ImportFile and ExportFile check the list themselves,
  // since they can also be called directly.
  Enable(IDC_PROJ_BUTTON_FILEIMPORT, !pjlink);
  Enable(IDC_PROJ_BUTTON_FILEEXPORT, !pjlink);
}

// isVisibleTo leaves out whether this page itself is on screen, so the answer holds while another
// tab is in front.
bool CTabPagePROJ::ShowsPjLink() const { return pjlink_->isVisibleTo(this); }

bool CTabPagePROJ::Rs232Selected() const {
  const ui::ComboBox* method = Combo(IDC_PROJ_COMBO_TYPE);
  // An empty selection counts as not RS-232. It is tested before GetItemData, so no negative row
  // is asked for.
  return method != nullptr && method->GetCurSel() >= 0 && method->GetItemData(method->GetCurSel()) == kMethodRs232;
}

void CTabPagePROJ::OnMethodChanged() {
  const ui::ComboBox* method = Combo(IDC_PROJ_COMBO_TYPE);
  if (method == nullptr || method->GetCurSel() < 0) return;
  const bool pjlink = (method->GetItemData(method->GetCurSel()) & 1) != 0;
  std::uint8_t* image = document_.Image();
  // Only the PJLink bit changes; the byte's other flags must survive because the whole byte is
  // written. The image is updated first, as MakeWrite is given the image and not the new value.
  image[p::kProjectorFlags] = static_cast<std::uint8_t>((image[p::kProjectorFlags] & ~p::kProjectorPjlink) |
                                                        (pjlink ? p::kProjectorPjlink : 0));
  projector::SendWrites(document_, {projector::MakeWrite(image, p::kProjectorFlags, 1)});
  ShowSubPage(pjlink);
}

// A name longer than its field in UTF-8 is refused by name, as the network page's texts
// are, and the field shows again what the controller keeps; it is never cut silently.
void CTabPagePROJ::CommitName() {
  std::uint8_t* image = document_.Image();
  // Not toUtf8: it would store a lone surrogate as '?' instead of refusing it.
  const QByteArray utf8 = QByteArray::fromStdString(platform::Utf8FromUtf16(GetText(IDC_PROJ_EDIT_NAME).toStdU16String()));
  // Tested ahead of the length in the choice of message: a name that is too long and also holds a
  // control character is reported for the character.
  const bool control = platform::HasControlCharacter(utf8.toStdString());
  // The length counts UTF-8 bytes, not letters: a Hangul syllable takes three. A name of exactly
  // kProjectorNameSize bytes is refused, so the longest accepted is one byte shorter, the limit
  // the message gives.
  if (control || utf8.size() >= p::kProjectorNameSize) {
    // The stored name comes back first, so the box's own focus change finds nothing to refuse.
    SetText(IDC_PROJ_EDIT_NAME,
            QString::fromStdString(platform::ReadTextField(image + p::kProjectorName, p::kProjectorNameSize)));
    // The label on the form doubles as the field's name in the message. "Name :" loses its colon,
    // then the blank before it, and becomes "Name".
    QString label = GetText(IDC_PROJ_STATIC_NAME).trimmed();
    while (label.endsWith(u':')) label.chop(1);
    const std::string name = label.trimmed().toStdString();
    const std::string text =
        control ? platform::CurrentLanguage().GetFormattedText("IDS_NETMSG_FIELD_CONTROL_CHAR", {name})
                : platform::CurrentLanguage().GetFormattedText(
                      "IDS_NETMSG_FIELD_TOO_LONG", {name, std::int64_t{p::kProjectorNameSize - 1}});
    ui::MessageBoxWithCaptionLine(this, QString::fromStdString(text), ui::MB_OK | ui::MB_ICONWARNING);
    return;
  }
  // The namespace function of the same name returns the writes to send; the qualifier keeps the
  // call from finding this member.
  projector::SendWrites(document_, projector::CommitName(image, utf8.toStdString()));
}

void CTabPagePROJ::ImportFile() {
  if (!Rs232Selected()) return;
  const QString path = ui::GetOpenFileName(rs232_, DialogOptions(false));
  // An empty path means the dialog was cancelled; the remembered folder, the image and the editor
  // stay as they were.
  if (path.isEmpty()) return;
  // Remembered before the file is read, so the next dialog starts from this choice even if the
  // import fails.
  projector::RememberProjectorFolder(registry::DefaultStorePath(), QFile::encodeName(path).toStdString());
  std::error_code error;
  const std::string file = QFile::encodeName(path).toStdString();
  const std::optional<projector::ProtocolFileContents> contents = projector::ReadProtocolFile(file, error);
  if (!contents) {
    TellFileError(rs232_, kReadErrorKey, path, error);
    return;
  }
  // A value the import would store as something else refuses the whole file.
  if (const auto refused = config::ProtocolFileRefusals(*contents); !refused.empty()) {
    const platform::LanguageTexts& language = platform::CurrentLanguage();
    // Built like TellFileError's text, but with the refused values in place of a system error, as
    // the file itself was read without one.
    const QString text = Text(language.GetMessagePart(kReadErrorKey)) + QStringLiteral("\n\n") + path +
                         QStringLiteral("\n") + QString::fromStdString(config::EnglishWords(refused)).trimmed();
    ui::MessageBox(rs232_, text, Text(language.GetCaptionPart(kReadErrorKey)), ui::MB_OK | ui::MB_ICONERROR);
    return;
  }
  const std::optional<projector::ImportResult> result =
      projector::ImportProtocolContents(document_.Image(), rs232_->StateToWrite(), *contents, file);
  std::copy(result->image.begin(), result->image.end(), document_.Image());
  SetText(IDC_PROJ_EDIT_NAME, QString::fromStdString(result->name));
  rs232_->ShowState(result->editor);
  // Sent once the image and the fields hold the imported values. Without a link nothing goes out,
  // and the image still carries the import.
  projector::SendWrites(document_, result->writes);
  // The file gave the whole command set, values equal to the image's included: a partial
  // profile names them all and shows none of them as not set any more.
  if (document_.IsPartial()) {
    rs232_->NameShownSettings();
    document_.NameSetting("projector.name");
    rs232_->UpdateFromImage();
  }
}

void CTabPagePROJ::ExportFile() {
  if (!Rs232Selected()) return;
  const QString path = ui::GetSaveFileName(rs232_, DialogOptions(true));
  if (path.isEmpty()) return;
  projector::RememberProjectorFolder(registry::DefaultStorePath(), QFile::encodeName(path).toStdString());
  // Export takes the editor's state and sends no block writes, so the controller's settings are
  // not changed by it.
  const projector::ExportResult result = projector::ExportProtocolFile(rs232_->State(), QFile::encodeName(path).toStdString());
  if (!result.written) {
    TellFileError(rs232_, kWriteErrorKey, path, result.error);
    return;
  }
  // The file has been written at this point, so a line setting replaced by its default earns a
  // status note and not an error box.
  if (result.defaulted_line_setting) emit StatusNote(Text(platform::CurrentLanguage().GetText(kDefaultLineKey)));
}

void CTabPagePROJ::OnCommand(int id, ui::Notification code) {
  if (id == IDC_PROJ_COMBO_TYPE && code == ui::CBN_SELCHANGE) {
    OnMethodChanged();
  } else if (id == IDC_PROJ_EDIT_NAME && code == ui::EN_KILLFOCUS) {
    // The name is committed when the field loses focus, not on each keystroke, so a half-typed
    // name is never sent.
    CommitName();
  } else if (id == IDC_PROJ_BUTTON_FILEIMPORT && code == ui::BN_CLICKED) {
    // The off signal follows here and not inside ImportFile, so its early returns, such as a
    // cancelled dialog or a refused file, still end the operation.
    emit FileOperationChanged(true);
    ImportFile();
    emit FileOperationChanged(false);
  } else if (id == IDC_PROJ_BUTTON_FILEEXPORT && code == ui::BN_CLICKED) {
    emit FileOperationChanged(true);
    ExportFile();
    emit FileOperationChanged(false);
  }
}
