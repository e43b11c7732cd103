/*
 * Turns command-line words into a CliOptions, writes a chosen MAC address and name into a memory
 * image, and supplies the help text. ParseCli walks the arguments once; small converters check the
 * values and throw when one does not fit. ParseCli catches those exceptions itself, so its caller
 * sees an empty result and an error text. ApplyIdentity is a separate step because it needs the
 * finished image, which ParseCli does not have.
 */
#include "sim/cli_options.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "sim/memory.h"

namespace sim {
namespace {

// stod stops at the first character it cannot use, so the count of used characters is compared
// with the length: "0.5x" is refused although 0.5 was read.
double Probability(const std::string& text) {
  std::size_t used = 0;
  const double p = std::stod(text, &used);
  if (used != text.size() || p < 0 || p > 1) throw std::invalid_argument("not a probability 0..1");
  return p;
}

// Both limits are inclusive. Base 0 lets the prefix choose the base: "16" and "0x10" both give 16,
// while "010" is octal and gives 8. Empty text makes stol throw.
long Number(const std::string& text, long lo, long hi) {
  std::size_t used = 0;
  const long v = std::stol(text, &used, 0);
  if (used != text.size() || v < lo || v > hi) throw std::invalid_argument("number out of range");
  return v;
}

// "A:B" -> (A, B); without ':' B is fallback.
std::pair<std::string, std::string> SplitPair(const std::string& text, const std::string& fallback) {
  // The last ':' splits, so a host may contain colons itself: "::1:5000" gives "::1" and "5000".
  // The fallback stands in only for a missing ':'; "host:" yields an empty second part, which
  // Number then refuses.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return {text, fallback};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

// The MAC address fills image bytes 11 to 16, the name bytes 58 to 77.
constexpr std::size_t kMacOffset = 11;
constexpr std::size_t kNameOffset = 58;
constexpr std::size_t kNameSize = 20;  // zero-terminated when shorter

std::array<std::uint8_t, 6> Mac(const std::string& text) {
  std::array<std::uint8_t, 6> mac{};
  // Six pairs of hex digits with a ':' or '-' between them.
  if (text.size() != 17) throw std::invalid_argument("not a MAC address XX:XX:XX:XX:XX:XX");
  // Pair k starts at 3 * k with its separator just before it: for k = 1 the separator is character
  // 2 and the digits are 3 and 4. The length of 17 tested above keeps these indexes inside the
  // text.
  for (std::size_t k = 0; k < mac.size(); ++k) {
    const std::string pair = text.substr(3 * k, 2);
    if (k > 0 && text[3 * k - 1] != ':' && text[3 * k - 1] != '-')
      throw std::invalid_argument("not a MAC address XX:XX:XX:XX:XX:XX");
    // stoul alone would also take a pair such as "+5" or " 5", so both characters must be hex
    // digits first.
    if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      throw std::invalid_argument("not a MAC address XX:XX:XX:XX:XX:XX");
    mac[k] = static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16));
  }
  return mac;
}

// The limit counts bytes, not characters, so a UTF-8 letter of two bytes uses two of the 20. An
// empty name passes and ends up as a field of zeros.
std::string Name(const std::string& text) {
  if (text.size() > kNameSize) throw std::invalid_argument("longer than 20 bytes");
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test against 0x20;
    // the cast lets them through.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) throw std::invalid_argument("control character in the name");
  }
  return text;
}

// "4,5" -> {4, 5}: image offsets.
std::vector<int> Offsets(const std::string& text) {
  std::vector<int> offsets;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    // 436 is the last index of the 437-byte image. For the last item comma is npos, and the huge
    // count makes substr take the rest of the text. An empty item, as in "4,", makes Number throw.
    offsets.push_back(static_cast<int>(Number(text.substr(start, comma - start), 0, 436)));
    if (comma == std::string::npos) return offsets;
    start = comma + 1;
  }
}

}  // namespace

// The image must reach at least to byte 77, the end of the name field. Call this after loading an
// image, or the load replaces what was written here.
void ApplyIdentity(const CliOptions& options, Bytes& image) {
  if (options.mac) std::copy(options.mac->begin(), options.mac->end(), image.begin() + kMacOffset);
  if (options.name) {
    // The whole field is zeroed first so that no tail of a longer old name survives: "ABC" leaves
    // 17 zero bytes behind it. A 20-byte name fills the field and has no terminator.
    std::fill_n(image.begin() + kNameOffset, kNameSize, std::uint8_t{0});
    std::copy(options.name->begin(), options.name->end(), image.begin() + kNameOffset);
  }
}

std::optional<CliOptions> ParseCli(const std::vector<std::string>& args, std::string& error) {
  CliOptions o;
  Faults& f = o.sim.faults;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Stays bound to the option even after value() has moved i on, so the error text below names
    // the option and not its value.
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      // Moving i here makes the loop skip the value. The next word is taken whatever it looks
      // like, even if it starts with "--".
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    try {
      if (a == "--help" || a == "-h") {
        // Parsing goes on after this, so a bad argument further along still fails the call.
        o.help = true;
      } else if (a == "--pty") {
        o.pty = true;
      } else if (a == "--udp") {
        // A host without a port gets port 0, which asks for any free one.
        const auto [host, port] = SplitPair(value(), "0");
        if (host.empty()) throw std::invalid_argument("--udp needs HOST:PORT");
        o.udp_host = host;
        o.udp_port = static_cast<std::uint16_t>(Number(port, 0, 65535));
      } else if (a == "--connection-number") {
        o.sim.connection_number = static_cast<int>(Number(value(), 0, 255));
      } else if (a == "--mac") {
        o.mac = Mac(value());
      } else if (a == "--name") {
        o.name = Name(value());
      } else if (a == "--load") {
        o.load_file = value();
      } else if (a == "--dump") {
        o.dump_file = value();
      } else if (a == "--seed") {
        o.sim.seed = static_cast<std::uint32_t>(Number(value(), 0, 0xFFFFFFFFL));
      } else if (a == "--status-every") {
        o.sim.status_every = std::chrono::seconds(Number(value(), 0, 86400));
      } else if (a == "--noise") {
        const auto [p, n] = SplitPair(value(), "4");
        f.noise_probability = Probability(p);
        f.noise_bytes = static_cast<int>(Number(n, 1, 1024));
      } else if (a == "--drop") {
        f.drop_probability = Probability(value());
      } else if (a == "--corrupt") {
        f.corrupt_probability = Probability(value());
      } else if (a == "--split") {
        f.split_parts = static_cast<int>(Number(value(), 1, 64));
      } else if (a == "--merge") {
        f.merge_datagrams = true;
      } else if (a == "--delay") {
        f.reply_delay = std::chrono::milliseconds(Number(value(), 0, 60000));
      } else if (a == "--write-reply") {
        const auto [form, address] = SplitPair(value(), "");
        // "echo:5" has an address that echo cannot use, so it falls through to the error. Plain
        // "fixed" leaves write_reply_fixed at its default.
        if (form == "echo" && address.empty()) f.write_reply_address = WriteReplyAddress::kEcho;
        else if (form == "zero" && address.empty()) f.write_reply_address = WriteReplyAddress::kZero;
        else if (form == "fixed") {
          f.write_reply_address = WriteReplyAddress::kFixed;
          if (!address.empty()) f.write_reply_fixed = static_cast<std::uint16_t>(Number(address, 0, 0xFFFF));
        } else {
          throw std::invalid_argument("--write-reply takes echo, zero or fixed[:ADDRESS]");
        }
      } else if (a == "--duplicate") {
        f.duplicate_replies = true;
      } else if (a == "--reply-port") {
        if (value() != "other") throw std::invalid_argument("--reply-port takes other");
        f.reply_from_other_port = true;
      } else if (a == "--empty-dma-writes") {
        f.empty_dma_for_writes = true;
      } else if (a == "--silent") {
        f.silent = true;
      } else if (a == "--foreign") {
        const std::string& kind = value();
        if (kind == "address") f.foreign = ForeignSender::kAddress;
        else if (kind == "port") f.foreign = ForeignSender::kPort;
        else throw std::invalid_argument("--foreign takes address or port");
      } else if (a == "--damage-bit7") {
        // "4,5:3" flips bit 7 at offsets 4 and 5 in three replies; "4,5" alone does so in one.
        const auto [offsets, replies] = SplitPair(value(), "1");
        o.sim.damage_bit7.offsets = Offsets(offsets);
        o.sim.damage_bit7.replies = static_cast<int>(Number(replies, 1, 1000000));
      } else if (a == "--baud") {
        f.baud = static_cast<int>(Number(value(), 0, 4000000));
      } else if (a == "--boot-nak") {
        const auto [k, n] = SplitPair(value(), "1");
        // "2:3" refuses record 2 three times and accepts it on the fourth arrival, as the index
        // stands still while it is being refused. A count of 0 refuses nothing.
        f.boot_nak_record = static_cast<int>(Number(k, 0, 1000000));
        f.boot_nak_times = static_cast<int>(Number(n, 0, 1000));
      } else if (a == "--boot-silent-from") {
        f.boot_silent_from = static_cast<int>(Number(value(), 0, 1000000));
      } else if (a == "--boot-nak-all") {
        f.boot_nak_all = true;
      } else if (a == "--boot-start-answers") {
        f.boot_start_answers = static_cast<int>(Number(value(), 1, 64));
      } else {
        throw std::invalid_argument("unknown option " + a);
      }
    } catch (const std::exception& e) {
      // std::exception also covers the out_of_range that stol, stoul and stod throw for values too
      // large for their type.
      error = std::string(a) + ": " + e.what();
      return std::nullopt;
    }
  }
  // At least one transport is required, and both may be given together; a request for help needs
  // neither.
  if (!o.help && !o.pty && o.udp_host.empty()) {
    error = "give --pty and/or --udp HOST:PORT";
    return std::nullopt;
  }
  return o;
}

std::string CliHelp() {
  // The defaults in this text are typed by hand. Some repeat the SplitPair fallbacks in ParseCli,
  // such as N=4 for --noise and K=1 for --damage-bit7, so change both places together.
  return std::string(
             "Usage: orvane-sim [--pty] [--udp HOST:PORT] [options]\n"
             "A simulated room controller for tests and demos.\n"
             "\n"
             "  --pty                    serve on a new pseudo-terminal; prints its path first\n"
             "  --udp HOST:PORT          serve the network envelope on UDP (port 0: any free);\n"
             "                           prints the bound HOST:PORT (after the pty path)\n"
             "  --connection-number N    number given in CONNECTION replies (default 3; >= 10 refuses)\n"
             "  --load FILE              start with this 437-byte memory image\n"
             "  --mac XX:XX:XX:XX:XX:XX  this MAC address (after --load)\n"
             "  --name TEXT              this projector name, at most 20 bytes (after --load)\n"
             "  --dump FILE              write the memory image to FILE at exit\n"
             "  --seed N                 seed of the fault decisions (default 1)\n"
             "  --status-every SECONDS   send a status 'A' on its own this often (default off)\n"
             "Faults (all off by default):\n"
             "  --noise P[:N]            with probability P write N junk bytes (< 0xF0) first (N=4)\n"
             "  --drop P                 drop a reply with probability P\n"
             "  --corrupt P              wrong checksum with probability P\n"
             "  --split N                send each reply in N writes or datagrams\n"
             "  --merge                  add a STATDATA message to each reply datagram\n"
             "  --delay MS               wait before each reply\n"
             "  --silent                 receive and count, answer nothing\n"
             "  --write-reply FORM       bytes 4-5 of a block write's 'T' reply: echo (the\n"
             "                           write's address, default), zero, or fixed[:ADDRESS]\n"
             "                           (always ADDRESS, default 0x0010)\n"
             "  --duplicate              send every reply twice\n"
             "  --reply-port other       UDP: answer from another source port\n"
             "  --empty-dma-writes       UDP: store block writes, answer them with an empty DMA\n"
             "  --foreign address|port   before each UDP reply, a STATDATA (status EE..EE)\n"
             "                           from 127.0.0.2 or from another port\n"
             "  --damage-bit7 OFFSETS[:K]\n"
             "                           flip bit 7 of image bytes OFFSETS (4,5: two bytes) in the\n"
             "                           next K read-all replies (K=1) under a valid checksum\n"
             "  --baud N                 throttle the pty to N baud, 8-N-1, both directions\n"
             "  --boot-nak K[:N]         boot loader answers record K (0-based) with 0x15 N times\n"
             "  --boot-silent-from K     boot loader answers no record from K on\n"
             "  --boot-nak-all           boot loader answers every record with 0x15\n"
             "  --boot-start-answers N   boot loader answers the start command with N 0x11 at once\n"
             "  --version                the version\n"
             "\n"
             "Replies: read-all 'C' (467 bytes); block write 'T' in the form\n"
             "  F1 DC 02 54 <address u16> 05 00 <status> <checksum> F2  (11 bytes; the u16 in\n"
             "  bytes 6-7 counts bytes 6 to the end; status 00 stored, 01 refused: outside the\n"
             "  six blocks or across a block's end, nothing stored);\n"
             "  run-command 'd'; factory reset 'o'. FE C0 40 FD enters the boot loader, which\n"
             "  answers 0x11 to each record (2-byte big-endian length, payload) and leaves\n"
             "  after 2 s of quiet.\n"
             "\n") +
         FactoryDescription();
}

}  // namespace sim
