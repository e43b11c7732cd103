// Every text that a language file gives a control of a dialog template fits that control,
// measured with the control's own font (the dialog font, or the bold font of headers) in
// the real windows. Keys that name template controls are checked so; the reasons a
// configuration file is refused, which a message box shows, must fit the screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <set>

#include "app/CMainForm.h"
#include "config/refusal.h"
#include "pages/firmware/CTabPageUPDATE.h"
#include "platform/language_texts.h"
#include "platform/options.h"
#include "proxy/COrvaneProc.h"
#include "res/dialog_ids.h"
#include "res/ids_main_form.h"
#include "res/ids_update_page.h"
#include "support/window_fixture.h"
#include "ui/template_dialog.h"

namespace {

// The source tree: language/utility in it holds the files that ship.
const std::filesystem::path kSourceDir = ORVANE_SOURCE_DIR;

struct Need {
  QSize needed;     // what the text takes, frame and indicator included
  QSize available;  // what the control gives it
  bool Fits() const { return needed.width() <= available.width() && needed.height() <= available.height(); }
};

int WidestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

// None for controls whose text is not drawn in the control's own rectangle.
std::optional<Need> Measure(QWidget& widget) {
  const QFontMetrics metrics(widget.font());
  QStyle* style = widget.style();
  if (auto* label = qobject_cast<QLabel*>(&widget)) {
    // Statics wrap at word boundaries; a word wider than the control, or more lines than
    // it is high, is cut.
    const QRect room = label->contentsRect();
    const QRect text = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                            int(label->alignment()) | Qt::TextWordWrap, label->text());
    return Need{text.size(), room.size()};
  }
  if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = group->alignment();
    const QRect title = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    return Need{QSize(title.right() + 1, 0), QSize(group->width(), 0)};
  }
  if (qobject_cast<QCheckBox*>(&widget) || qobject_cast<QRadioButton*>(&widget)) {
    // One line beside the indicator.
    return Need{QSize(widget.sizeHint().width(), 0), QSize(widget.width(), 0)};
  }
  if (auto* button = qobject_cast<QPushButton*>(&widget)) {
    const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) +
                      style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    return Need{QSize(WidestLine(metrics, button->text()) + frame, 0), QSize(button->width(), 0)};
  }
  return std::nullopt;
}

class TextFitTest : public testing_support::WindowFixture<> {};

}  // namespace

TEST_F(TextFitTest, EveryControlTextOfEveryLanguageFitsItsControl) {
  CMainForm form(kSourceDir, document_);
  std::vector<ui::TemplateDialog*> dialogs{&form};
  for (auto* page : form.findChildren<ui::TemplateDialog*>()) dialogs.push_back(page);
  std::set<int> rendered;
  for (auto* dialog : dialogs) rendered.insert(dialog->Template().id);
  EXPECT_EQ(rendered, (std::set<int>{IDD_MAIN_FORM, IDD_UPDATE_PAGE, IDD_BASIC_PAGE, IDD_PROJECTOR_PAGE,
                                     IDD_NETWORK_PAGE, IDD_EXT485_PAGE, IDD_PROJECTOR_RS232,
                                     IDD_PROJECTOR_PJLINK}));

  const auto languages = platform::ListLanguageFiles(platform::LanguageFolder(kSourceDir));
  ASSERT_GE(languages.size(), 2u);
  for (const auto& language : languages) {
    ASSERT_TRUE(form.ApplyLanguage(QString::fromStdString(language.name))) << language.file;
    QStringList offenders;
    int measured = 0;
    for (auto* dialog : dialogs) {
      for (const ui::ControlTemplate& control : dialog->Template().controls) {
        if (control.language_key[0] == '\0' || (control.style & ui::kHidden)) continue;
        QWidget* widget = dialog->Control(control.id);
        ASSERT_NE(widget, nullptr) << control.language_key;
        const auto need = Measure(*widget);
        if (!need) continue;
        ++measured;
        if (!need->Fits()) {
          offenders << QStringLiteral("  dialog %1, %2 \"%3\": needs %4x%5 px, has %6x%7")
                           .arg(dialog->Template().id)
                           .arg(QString::fromUtf8(control.language_key), dialog->GetText(control.id))
                           .arg(need->needed.width())
                           .arg(need->needed.height())
                           .arg(need->available.width())
                           .arg(need->available.height());
        }
      }
    }
    // Texts a control takes at run time, and controls shown only while they are needed.
    const struct {
      int id;
      const char* key;
    } extras[] = {{IDC_BUTTON_CONNECT, "IDS_BUTTON_DISCONNECT"}, {IDC_BUTTON_STOP, "IDC_BUTTON_STOP"},
                  {IDC_BUTTON_SAVE, "IDC_BUTTON_SAVE"}, {IDC_BUTTON_LOAD, "IDC_BUTTON_LOAD"},
                  {IDC_BUTTON_OPENFILE, "IDC_BUTTON_OPENFILE"}, {IDC_BUTTON_SAVEFILE, "IDC_BUTTON_SAVEFILE"}};
    for (const auto& extra : extras) {
      const QString shown = form.GetText(extra.id);
      const QString text = QString::fromStdString(platform::CurrentLanguage().GetText(extra.key));
      ASSERT_FALSE(text.isEmpty()) << extra.key;
      form.SetText(extra.id, text);
      const auto need = Measure(*form.Control(extra.id));
      form.SetText(extra.id, shown);
      ASSERT_TRUE(need.has_value()) << extra.key;
      ++measured;
      if (!need->Fits())
        offenders << QStringLiteral("  main form, %1 \"%2\": needs %3 px, has %4")
                         .arg(QString::fromUtf8(extra.key), text)
                         .arg(need->needed.width())
                         .arg(need->available.width());
    }
    // The firmware page's note while a file is edited without a controller.
    {
      ui::TemplateDialog& update = *form.UpdatePage();
      const QString text = QString::fromStdString(platform::CurrentLanguage().GetText("IDS_FW_NEEDS_CONTROLLER"));
      ASSERT_FALSE(text.isEmpty());
      const QString shown = update.GetText(IDC_FIRMWARE_STATIC_INFO2);
      update.SetText(IDC_FIRMWARE_STATIC_INFO2, text);
      const auto need = Measure(*update.Control(IDC_FIRMWARE_STATIC_INFO2));
      update.SetText(IDC_FIRMWARE_STATIC_INFO2, shown);
      ++measured;
      if (need && !need->Fits())
        offenders << QStringLiteral("  update page, IDS_FW_NEEDS_CONTROLLER \"%1\": needs %2x%3 px, has %4x%5")
                         .arg(text)
                         .arg(need->needed.width())
                         .arg(need->needed.height())
                         .arg(need->available.width())
                         .arg(need->available.height());
    }
    EXPECT_GT(measured, 100) << language.name;
    EXPECT_TRUE(offenders.isEmpty()) << language.name << ": texts cut off\n"
                                     << offenders.join(u'\n').toStdString();
  }
}

// The reasons a configuration file is refused show in a message box: in every language
// each has words of its own (the English ones are the tool's), and the box with the
// longest filling of each still fits the screen.
TEST_F(TextFitTest, EveryRefusalReasonOfEveryLanguageFitsItsBox) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const auto languages = platform::ListLanguageFiles(platform::LanguageFolder(kSourceDir));
  ASSERT_GE(languages.size(), 2u);
  for (const auto& language : languages) {
    ASSERT_FALSE(platform::CurrentLanguage().SetCurrentFile(language.file)) << language.file;
    for (const config::RefusalText& reason : config::RefusalTexts()) {
      const std::string words = platform::CurrentLanguage().GetText(reason.key);
      ASSERT_FALSE(words.empty()) << language.name << ": " << reason.key;
      if (language.name == "English") {
        EXPECT_EQ(words, reason.english) << reason.key;
      } else if (language.name == "Korean" && reason.key != "IDS_CONFIG_BAD_MAC_ENTRY") {
        EXPECT_NE(words, reason.english) << reason.key;
      }
      const std::string filled = platform::FormatText(
          words, {std::string("a value a person typed, 40 characters long"), std::string("65535")});
      const QString text = QString::fromStdString(platform::CurrentLanguage().GetFormattedText(
          "IDS_MSG_CONFIG_READ_ERROR", {"/home/installer/rooms/Hall_B_20261215.json: " + filled}));
      const qsizetype cut = text.lastIndexOf(u'\n');
      QMessageBox box(QMessageBox::Critical, text.mid(cut + 1), text.left(cut), QMessageBox::Ok);
      box.adjustSize();
      EXPECT_LE(box.width(), screen.width()) << language.name << ": " << reason.key;
      EXPECT_LE(box.height(), screen.height()) << language.name << ": " << reason.key;
    }
  }
}
