// Runs a program as a script would and measures it: wall time from spawn to exit and the
// largest resident memory. Standard input is /dev/null; standard output goes to a file
// when asked for, else away; standard error goes away.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct TimedRun {
  int status = -1;  // exit status, -1 when it did not exit normally or did not start
  double seconds = 0;
  long max_rss_kb = 0;
  std::string out;  // standard output, when keep_output was set
};

struct ProcessOptions {
  // NAME=VALUE entries that replace (or add) the variables of this process's environment.
  std::vector<std::string> environment;
  bool keep_output = false;
};

TimedRun RunTimed(const std::string& program, const std::vector<std::string>& args,
                  const ProcessOptions& options = {});

}  // namespace bench
