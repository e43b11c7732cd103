#pragma once
// Broadcast is for finding, not for writing: a connection typed as a broadcast address
// first asks who answers there, and the window then talks only to one controller.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "network/broadcast_target.h"

class QWidget;

namespace app {

// Asks who answers at a broadcast address and port (a seam for tests).
using BroadcastFinder = std::function<network::BroadcastFind(std::uint32_t broadcast, std::uint16_t port)>;
BroadcastFinder DefaultBroadcastFinder();

struct BroadcastChoice {
  // What to connect to: the text itself when it names no broadcast address, else the one
  // controller that answered or the one the user chose; none when nobody answered or the
  // user cancelled.
  std::optional<QString> host;
  QString note;  // for the status line, in the current language; empty when nothing to say
};

// A question (which of several) goes to `parent` through ui::ChooseItem.
BroadcastChoice ChooseBroadcastHost(QWidget* parent, const QString& host, const BroadcastFinder& finder);

}  // namespace app
