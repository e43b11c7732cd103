/*
 * Hosts two sub-pages in one frame and shows the one that matches the control method in the
 * controller image. Both are created as children at construction and stay hidden until
 * UpdateFromImage reads the method flag and calls ShowSubPage. Language changes go to both pages,
 * while an image update refreshes only the page being shown.
 */
#include "projector/CTabPagePROJ.h"

#include "projector/CSubPROJ1.h"
#include "projector/CSubPROJ2.h"
#include "pages/image_fields.h"
#include "pages/page_language.h"
#include "pages/page_style.h"
#include "proxy/COrvaneProc.h"
#include "protocol/settings_image.h"
#include "res/dialog_ids.h"
#include "res/ids_projector_page.h"
#include "ui/combo_box.h"

namespace {
// The list offers RS-232 only; a controller set to PJLink shows no selection.
constexpr std::intptr_t kMethodRs232 = 0;
}  // namespace

CTabPagePROJ::CTabPagePROJ(QWidget* parent)
    : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_PROJECTOR_PAGE), parent),
      rs232_(new CSubPROJ1(this)),
      pjlink_(new CSubPROJ2(this)) {
  pages::StyleHeader(*this, IDC_PAGEPROJ_HEADER);
  if (ui::ComboBox* method = Combo(IDC_PROJ_COMBO_TYPE)) {
    method->ResetContent();
    method->SetItemData(method->AddString(QStringLiteral("RS-232")), kMethodRs232);
  }
  // Both sub-pages take the frame's top left corner, so they lie on top of each other and at most
  // one may be visible.
  const QRect host = Control(IDC_PROJ_FRAME_SUBPAGE)->geometry();
  for (QWidget* sub : {static_cast<QWidget*>(rs232_), static_cast<QWidget*>(pjlink_)}) {
    sub->move(host.topLeft());
    sub->hide();
  }
}

void CTabPagePROJ::ApplyLanguage() {
  pages::ApplyTemplateTexts(*this);
  // The hidden page gets its texts as well, since ShowSubPage does not set them when it switches.
  rs232_->ApplyLanguage();
  pjlink_->ApplyLanguage();
}

void CTabPagePROJ::UpdateFromImage() {
  const std::uint8_t* image = TheOrvaneProc().Image();
  const bool pjlink = (image[protocol::kProjectorFlags] & protocol::kProjectorPjlink) != 0;
  // The list has no entry with item data 1, so PJLink asks for a value it cannot find.
  if (ui::ComboBox* method = Combo(IDC_PROJ_COMBO_TYPE)) method->SelectItemData(pjlink ? 1 : 0);
  SetText(IDC_PROJ_EDIT_NAME, pages::ImageText(image + protocol::kProjectorName, protocol::kProjectorNameSize));
  ShowSubPage(pjlink);
}

// The page that does not match the method is hidden before the other is shown.
void CTabPagePROJ::ShowSubPage(bool pjlink) {
  if (pjlink) {
    rs232_->hide();
    pjlink_->show();
    // Filled on each switch, because the page missed the image updates made while it was hidden.
    pjlink_->UpdateFromImage();
  } else {
    pjlink_->hide();
    rs232_->show();
    rs232_->UpdateFromImage();
  }
  // File import and export are available for the RS-232 method only.
  Enable(IDC_PROJ_BUTTON_FILEIMPORT, !pjlink);
  Enable(IDC_PROJ_BUTTON_FILEEXPORT, !pjlink);
}
