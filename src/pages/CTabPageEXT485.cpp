#include "pages/CTabPageEXT485.h"

#include "pages/page_language.h"
#include "pages/page_style.h"
#include "res/dialog_ids.h"
#include "res/ids_ext485_page.h"

CTabPageEXT485::CTabPageEXT485(QWidget* parent)
    : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_EXT485_PAGE), parent) {
  // The header keeps the dialog font here, unlike the other pages.
  SetTextColor(IDC_PAGEEXT485_HEADER, pages::kHeaderColor);
}

void CTabPageEXT485::ApplyLanguage() { pages::ApplyTemplateTexts(*this); }

void CTabPageEXT485::OnCommand(int /*id*/, ui::Notification /*code*/) {}
