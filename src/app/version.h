// The program's version. Its major and minor numbers also become the time of
// day of every patched driver file.
#pragma once

namespace app {

constexpr char VersionText[] = "1.11";
constexpr char VersionTrailer[] = "     ";

}  // namespace app
