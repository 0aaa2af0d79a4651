// The program's version. Its major and minor numbers also become the time of
// day of every patched driver file.
#pragma once

namespace app {

constexpr char kVersionText[] = "1.11";
constexpr char kVersionTrailer[] = "     ";

}  // namespace app
