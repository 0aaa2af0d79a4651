// The program's version. Its major and minor numbers also become the time of
// day of every patched driver file.
#pragma once

namespace base {

constexpr char VersionText[] = "1.11";
// Five blanks after the version end the banner's first line, as the
// program has always written it.
constexpr char VersionTrailer[] = "     ";

}  // namespace base
