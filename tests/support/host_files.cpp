/*
 * Lays out files and folders on the host for tests and reads them back as name, bytes, packed
 * stamp and read-only flag. Stamps pass through the two UTC converters both when set and when
 * listed, so the two sides can be compared. The last two functions serve a child process before it
 * runs a program.
 */
#include "support/host_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "support/fixture_builder.h"

namespace hostfiles {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

void MakeFolder(const std::string& path) {
  // The umask trims mkdir's mode (022 would leave 0755), so chmod sets it again.
  mkdir(path.c_str(), 0777);
  chmod(path.c_str(), 0777);
}

void RemoveTree(const std::string& path) {
  // Contents come before their folder, which must be empty to be removed; links are removed, not
  // followed.
  nftw(
      path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); },
      16, FTW_DEPTH | FTW_PHYS);
}

std::string ProgramScratchFolder(const char* name) {
  static std::string folder;
  if (folder.empty()) {
    std::string pattern = std::string("/tmp/baudlift-") + name + "-XXXXXX";
    // On failure `folder` stays empty, so nothing is removed and the next call tries again.
    if (mkdtemp(pattern.data()) == nullptr) return "/tmp";
    folder = pattern;
    atexit([] { RemoveTree(folder); });
  }
  return folder;
}

time_t StampToTime(uint32_t stamp) {
  struct tm when = {};
  // Years count from 1980, tm_year from 1900; 0x00216000 gives 1980-01-01 12:00:00.
  when.tm_year = static_cast<int>(stamp >> 25) + 80;
  when.tm_mon = static_cast<int>((stamp >> 21) & 15) - 1;
  when.tm_mday = static_cast<int>((stamp >> 16) & 31);
  when.tm_hour = static_cast<int>((stamp >> 11) & 31);
  when.tm_min = static_cast<int>((stamp >> 5) & 63);
  when.tm_sec = static_cast<int>(stamp & 31) * 2;
  return timegm(&when);
}

uint32_t TimeToStamp(time_t seconds) {
  struct tm when;
  gmtime_r(&seconds, &when);
  return fixture::DosStamp(when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour,
                           when.tm_min, when.tm_sec);
}

void SetStamp(const std::string& path, uint32_t stamp) {
  // The access time is left alone.
  struct timespec times[2] = {{0, UTIME_OMIT}, {StampToTime(stamp), 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::vector<LeftFile> FilesIn(const std::string& directory) {
  std::vector<LeftFile> files;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return files;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = directory + "/" + name;
    const std::string content = ReadFile(path);
    struct stat status;
    stat(path.c_str(), &status);
    // Read-only means no write bit for owner, group or others.
    files.push_back({name, std::vector<uint8_t>(content.begin(), content.end()),
                     TimeToStamp(status.st_mtime), (status.st_mode & 0222) == 0});
  }
  closedir(dir);
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

bool DropToOrdinaryUser() {
  constexpr uid_t kNobody = 65534;
  if (geteuid() != 0) return true;
  // The user goes last: once it is dropped, the groups could no longer be changed.
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

void EndChildSetup(const std::string& step) {
  // Saved first, as fprintf may change errno.
  const int error = errno;
  std::fprintf(stderr, "%s as user %u: %s\n", step.c_str(), static_cast<unsigned>(geteuid()),
               strerror(error));
  // Skips the atexit handlers, which in a forked child would remove the parent's scratch folder.
  _exit(kChildSetupFailed);
}

}  // namespace hostfiles
