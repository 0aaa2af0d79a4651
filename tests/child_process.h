// Another program run by a test and waited for, its output captured: the
// tools that make and read disk images, the emulators, the program itself.
#pragma once

#include <string>
#include <vector>

namespace childprocess {

// Runs `words` (the first looked up in PATH) with standard input from the
// file `input`; standard output into `*output`, and standard error with it
// unless `errors` takes it apart (either may be nullptr: dropped). Its exit
// code; -1 when a signal ended it, 127 when it could not start.
int Run(const std::vector<std::string>& words, std::string* output = nullptr,
        const std::string& input = "/dev/null", std::string* errors = nullptr);

}  // namespace childprocess
