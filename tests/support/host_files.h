// Files of a host folder as the tests lay them out and read them back, with
// DOS packed stamps taken as UTC (the tests run their programs with TZ=UTC).
#pragma once

#include <stdint.h>
#include <time.h>

#include <string>
#include <vector>

namespace hostfiles {

struct LeftFile {
  std::string name;
  std::vector<uint8_t> bytes;
  uint32_t stamp;
  bool readOnly;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// A folder open to the ordinary user a program under test may run as.
void MakeFolder(const std::string& path);
void RemoveTree(const std::string& path);
// The test program's scratch folder /tmp/baudlift-NAME-XXXXXX, made at the
// first call and removed when the program ends.
std::string ProgramScratchFolder(const char* name);
time_t StampToTime(uint32_t stamp);
uint32_t TimeToStamp(time_t seconds);
void SetStamp(const std::string& path, uint32_t stamp);
// In a child about to run a program under test: as root, become the
// ordinary user 65534, for whom read-only files are refused. False on
// failure, with errno set.
bool DropToOrdinaryUser();
// How a child ends whose setup failed before the program under test ran; no
// run of the program ends so.
constexpr int kChildSetupFailed = 202;
// In such a child: one line on standard error, the step that failed, the
// user the child runs as and errno's text, then the end with
// kChildSetupFailed.
[[noreturn]] void EndChildSetup(const std::string& step);
// The files of a folder, sorted by name, with their stamps.
std::vector<LeftFile> FilesIn(const std::string& directory);

}  // namespace hostfiles
