#include "dos_suite.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace dossuite {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

void MakeFolder(const std::string& path) {
  mkdir(path.c_str(), 0777);
  chmod(path.c_str(), 0777);
}

void RemoveTree(const std::string& path) {
  nftw(path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); },
       16, FTW_DEPTH | FTW_PHYS);
}

time_t StampToTime(uint32_t stamp) {
  struct tm when = {};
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
  return static_cast<uint32_t>(((when.tm_year - 80) << 9 | (when.tm_mon + 1) << 5 | when.tm_mday)
                               << 16 |
                               (when.tm_hour << 11 | when.tm_min << 5 | when.tm_sec / 2));
}

void SetStamp(const std::string& path, uint32_t stamp) {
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
    files.push_back({name, std::vector<uint8_t>(content.begin(), content.end()),
                     TimeToStamp(status.st_mtime), (status.st_mode & 0222) == 0});
  }
  closedir(dir);
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

std::string ExitCodeLadder() {
  std::string text;
  for (int n = 255; n >= 0; --n) {
    text += "IF ERRORLEVEL " + std::to_string(n) + " GOTO E" + std::to_string(n) + "\r\n";
  }
  for (int n = 255; n >= 0; --n) {
    text += ":E" + std::to_string(n) + "\r\nECHO " + std::to_string(n) + ">C:\\T\\RC.TXT\r\nGOTO END\r\n";
  }
  return text + ":END\r\n";
}

namespace {

std::string RunId(const DosCase& c, size_t run) { return c.folder + "R" + std::to_string(run); }

}  // namespace

std::string RunLines(const DosCase& c) {
  const std::string drive(1, c.drive);
  std::string lines = drive + ":\r\nCD \\" + c.folder + "\r\n";
  for (size_t r = 0; r < c.scenario.runs.size(); ++r) {
    const std::string id = RunId(c, r);
    // The rename goes on drive C: DOSBox renames only on the current drive.
    lines += drive + ":\r\nC:\\BAUDLIFT.EXE " + c.scenario.runs[r].commandTail + " < C:\\K\\" + id +
             ".TXT > C:\\T\\" + id + ".TXT\r\nCALL C:\\CODE.BAT\r\nC:\r\nREN C:\\T\\RC.TXT " + id +
             ".RC\r\n";
  }
  return lines;
}

std::vector<std::pair<std::string, std::string>> KeyFiles(const DosCase& c) {
  std::vector<std::pair<std::string, std::string>> files;
  for (size_t r = 0; r < c.scenario.runs.size(); ++r) {
    files.push_back({RunId(c, r) + ".TXT", c.scenario.runs[r].keys});
  }
  return files;
}

void ExpectLikeHostCore(const DosCase& c, const std::string& transcripts,
                        const std::vector<LeftFile>& left, const Compare& compare) {
  SCOPED_TRACE(c.scenario.name);
  testdouble::ResetWorld();
  for (const auto& file : c.scenario.before) {
    testdouble::PutFile(file.name, file.bytes, file.stamp, file.readOnly);
  }
  for (size_t r = 0; r < c.scenario.runs.size(); ++r) {
    const auto& run = c.scenario.runs[r];
    SCOPED_TRACE(run.commandTail);
    const std::string id = RunId(c, r);
    const std::string dosOutput = ReadFile(transcripts + "/" + id + ".TXT");
    const std::string lead = "Disk Free Space is ";
    const size_t at = dosOutput.find(lead);
    auto& world = testdouble::TheWorld();
    world.machineByte = compare.machineByte;
    world.keys = run.keys;
    world.freeSpace = at == std::string::npos ? 0 : std::stoull(dosOutput.substr(at + lead.size()));
    world.faults = c.faults;
    for (int& count : world.callCount) count = 0;
    const auto host = testdouble::RunProgram(run.commandTail);
    EXPECT_EQ(dosOutput, host.console);
    EXPECT_EQ(ReadFile(transcripts + "/" + id + ".RC"), std::to_string(host.exitCode) + "\r\n");
  }
  std::vector<testdouble::File> expected = testdouble::TheWorld().files;
  std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(left.size(), expected.size());
  for (size_t i = 0; i < left.size(); ++i) {
    SCOPED_TRACE(left[i].name);
    EXPECT_EQ(left[i].name, expected[i].name);
    EXPECT_TRUE(left[i].bytes == expected[i].bytes);
    if (compare.stamps) {
      EXPECT_EQ(left[i].stamp, expected[i].stamp);
    }
    if (compare.readOnly) {
      EXPECT_EQ(left[i].readOnly, expected[i].readOnly);
    }
  }
}

}  // namespace dossuite
