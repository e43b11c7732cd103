/*
 * Turns a typed broadcast address into the address of one controller before anything connects.
 * ChooseBroadcastHost passes other hosts straight through; for a broadcast address it calls the
 * finder it was given, then takes the single answer or lets the user pick among several.
 * DefaultBroadcastFinder supplies the finder that really asks the network.
 */
#include "app/broadcast_choice.h"

#include <QStringList>

#include "network/controller_scan.h"
#include "network/host_address.h"
#include "network/scan_targets.h"
#include "pages/page_language.h"
#include "platform/interface_networks.h"
#include "platform/language_texts.h"
#include "ui/choice_dialog.h"

namespace app {
namespace {


// Text that does not parse as a host address falls back to the controller's usual port.
std::uint16_t PortOf(const std::string& text) {
  const auto address = network::ParseHostAddress(text);
  return address ? address->port : network::kControllerPort;
}

}  // namespace

BroadcastFinder DefaultBroadcastFinder() {
  return [](std::uint32_t broadcast, std::uint16_t port) {
    return network::FindByBroadcast(broadcast, port, network::ScanOptions{}.answer_wait);
  };
}

BroadcastChoice ChooseBroadcastHost(QWidget* parent, const QString& host, const BroadcastFinder& finder) {
  const std::string text = host.toStdString();
  const auto numeric = network::NumericHost(text);
  // A host that is not numeric, or is no broadcast address of the local networks, comes back
  // unchanged and nothing is sent.
  if (!numeric || !network::IsBroadcastAddress(*numeric, platform::LocalIpv4Networks())) return {host, {}};
  const std::string where = network::Ipv4Text(*numeric);
  const network::BroadcastFind found = finder(*numeric, PortOf(text));
  const auto host_of = [&](const network::BroadcastAnswer& answer) {
    return QString::fromStdString(network::WithHost(text, answer.address));
  };
  switch (network::JudgeAnswers(found.answers)) {
    case network::BroadcastVerdict::kNone:
      return {std::nullopt, pages::FormattedLanguageText("IDS_MSG_BROADCAST_NONE", {where})};
    case network::BroadcastVerdict::kOne:
      // front() needs at least one answer, which the kOne verdict stands for.
      return {host_of(found.answers.front()),
              pages::FormattedLanguageText("IDS_MSG_BROADCAST_ONE", {network::Ipv4Text(found.answers.front().address)})};
    case network::BroadcastVerdict::kSeveral:
      break;
  }
  QStringList items;
  for (const network::BroadcastAnswer& answer : found.answers) items << host_of(answer);
  // The last line of the text is the dialog's caption, as for message boxes.
  const QString question =
      pages::FormattedLanguageText("IDS_NETMSG_BROADCAST_CHOOSE", {where, static_cast<std::int64_t>(found.answers.size())});
  // "Pick one of 3\nControllers" gives the prompt "Pick one of 3" and the caption "Controllers";
  // without a line break the whole text is the prompt and the caption stays empty.
  const auto split = question.lastIndexOf('\n');
  const QString prompt = split < 0 ? question : question.left(split);
  const QString caption = split < 0 ? QString() : question.mid(split + 1);
  const int chosen = ui::ChooseItem(parent, caption, prompt, items);
  // An index outside the list means nothing was chosen: no host, and no note either.
  if (chosen < 0 || chosen >= items.size()) return {std::nullopt, {}};
  return {items[chosen], {}};
}

}  // namespace app
