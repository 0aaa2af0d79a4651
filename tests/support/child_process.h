// Another program run by a test and waited for, its output captured: the
// tools that make and read disk images, the emulators, the program itself;
// or a forked copy of the test that runs the program in it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace childprocess {

// Runs `words` (the first looked up in PATH) with standard input from the
// file `input`; standard output into `*output`, and standard error with it
// unless `errors` takes it apart (either may be nullptr: dropped). Its exit
// code; -1 when a signal ended it, 127 when it could not start.
int Run(const std::vector<std::string>& words, std::string* output = nullptr,
        const std::string& input = "/dev/null", std::string* errors = nullptr);

// What a forked child left: its standard output, and how it ended.
struct Ended {
  std::string output;
  int exitCode = -1;  // -1 when a signal ended it
  int signal = 0;     // the signal that ended it, 0 for none
};

// Forks a child that runs `child` with `input` on its standard input (a
// pipe, closed once written) and its standard output into a pipe read to
// its end, then waits for it. `child` does not return: it runs a program or
// ends the process (if it returns, the child ends with 127).
Ended RunForked(const std::function<void()>& child, const std::string& input = "");

}  // namespace childprocess
