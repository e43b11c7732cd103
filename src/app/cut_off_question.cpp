/*
 * Turns the list of network problems into one warning and reports whether the user accepts it; an
 * empty list passes without a box.
 */
#include "app/cut_off_question.h"

#include <QString>
#include <string>

#include "platform/language_texts.h"
#include "ui/message_box.h"
#include "ui/notifications.h"

namespace app {

bool MayCutOff(QWidget* parent, const std::vector<config::NetworkProblem>& problems) {
  if (problems.empty()) return true;
  std::string list;
  for (const config::NetworkProblem problem : problems)
    list += platform::CurrentLanguage().GetText(config::ProblemKey(problem)) + "\n";
  const QString text =
      QString::fromStdString(platform::CurrentLanguage().GetFormattedText("IDS_NETMSG_UNREACHABLE_IP", {list}));
  // Closing the box or pressing Enter on the default counts as No.
  return ui::MessageBoxWithCaptionLine(parent, text, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) ==
         ui::IDYES;
}

}  // namespace app
