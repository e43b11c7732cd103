// The progress bar redraws itself with control sequences only on a terminal that takes
// them: under TERM=dumb or with NO_COLOR it is plain lines.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/console.h"
#include "cli/progress.h"

namespace {

// What a Progress of 10 steps writes to a terminal, with the environment given.
std::string ProgressOnTerminal(const char* term, const char* no_color) {
  // If the terminal can't be set up, the returned text holds no "100%", so the caller's check
  // fails and prints this reason.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no pseudo-terminal";
  std::FILE* err = std::fopen(::ptsname(master), "w");
  if (err == nullptr) return "no pseudo-terminal";
  // The variables are set for the whole process and before the console is created; the test puts
  // TERM back after its last case.
  term ? ::setenv("TERM", term, 1) : ::unsetenv("TERM");
  no_color ? ::setenv("NO_COLOR", no_color, 1) : ::unsetenv("NO_COLOR");
  {
    // The inner scope destroys the progress and the console before err, which they were given, is
    // closed.
    cli::Console console(stdout, err);
    cli::Progress progress(console, "upload", 10, "bytes");
    for (std::uint64_t done = 0; done <= 10; ++done) progress.Update(done);
    progress.Succeed();
  }
  // Closing flushes what stdio still buffers, so it must come before the reads. Nothing reads the
  // master until then, so the output has to stay small enough for the terminal's own buffer.
  std::fclose(err);
  std::string text;
  char buffer[4096];
  pollfd readable{master, POLLIN, 0};
  // Reading ends after 100 ms without data, or when read reports an end or an error, as it can
  // once the other side is closed.
  while (::poll(&readable, 1, 100) > 0) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(master);
  return text;
}

TEST(CliProgress, PlainUnderTermDumbOrNoColorAndABarElsewhere) {
  const char* term_before = std::getenv("TERM");
  // Copied because a later setenv may invalidate the pointer from getenv.
  const std::string kept_term = term_before ? term_before : "";
  const struct {
    const char* term;
    const char* no_color;
    bool bar;
  } cases[] = {{"xterm-256color", nullptr, true}, {"dumb", nullptr, false}, {nullptr, nullptr, false},
               {"xterm-256color", "1", false}, {"xterm-256color", "", true}};
  // An unset TERM counts like "dumb", and an empty NO_COLOR counts as not set. The escape
  // character tells a bar from plain lines, and both forms must reach 100%.
  for (const auto& c : cases) {
    const std::string text = ProgressOnTerminal(c.term, c.no_color);
    const std::string about = std::string("TERM=") + (c.term ? c.term : "(unset)") + " NO_COLOR=" +
                              (c.no_color ? c.no_color : "(unset)") + ": " + text;
    EXPECT_EQ(text.find('\x1b') != std::string::npos, c.bar) << about;
    EXPECT_NE(text.find("100%"), std::string::npos) << about;
  }
  term_before ? ::setenv("TERM", kept_term.c_str(), 1) : ::unsetenv("TERM");
  ::unsetenv("NO_COLOR");
}

}  // namespace
