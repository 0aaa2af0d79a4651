// The scenario table for the browser page, as JSON: every scenario's files,
// and for each run its command tail, its key, and the transcript and exit
// code the program's core gives on the host; then the files it leaves, with
// their stamps. The page's runner plays the same runs through
// window.baudlift.run and compares. Each scenario goes in once for each
// machine series, at a free space of its own.
//
//   web_cases OUT.json
#include <stdio.h>

#include <algorithm>
#include <string>

#include "support/platform_double.h"
#include "support/scenarios.h"

namespace {

constexpr uint8_t kMachineBytes[] = {0x24, 0xA4};
constexpr uint64_t kFreeBytes[] = {1234567, 5000000000};

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0u);
    }
    for (size_t k = 0; k < 4; ++k) {
      text += k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return text;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string FileList(const std::vector<testdouble::File>& files) {
  std::string out = "[";
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& f = files[i];
    out += (i == 0 ? "" : ",") + std::string("{\"name\":") + Quoted(f.name) + ",\"bytes\":\"" +
           Base64(std::string(f.bytes.begin(), f.bytes.end())) +
           "\",\"stamp\":" + std::to_string(f.stamp) + "}";
  }
  return out + "]";
}

// The page's key is a key typed at its console; a run of the table without
// one (the end of redirected input) is a key of code 0 there.
uint8_t KeyOf(const scenario::Run& run) {
  return run.keys.empty() ? 0 : static_cast<uint8_t>(run.keys[0]);
}

std::string Case(const scenario::Scenario& s, uint8_t machineByte, uint64_t freeBytes) {
  testdouble::ResetWorld();
  std::vector<testdouble::File> before;
  for (const auto& file : s.before) {
    testdouble::PutFile(file.name, file.bytes, file.stamp, file.readOnly);
    before.push_back({file.name, file.bytes, file.stamp, file.readOnly});
  }
  std::string runs = "[";
  for (size_t r = 0; r < s.runs.size(); ++r) {
    const auto& run = s.runs[r];
    auto& world = testdouble::TheWorld();
    world.machineByte = machineByte;
    world.freeSpace = freeBytes;
    world.keys = std::string(1, static_cast<char>(KeyOf(run)));
    world.keysFromConsole = true;
    const auto result = testdouble::RunProgram(run.commandTail);
    runs += (r == 0 ? "" : ",") + std::string("{\"args\":") + Quoted(run.commandTail) +
            ",\"key\":" + std::to_string(KeyOf(run)) + ",\"transcript\":\"" +
            Base64(result.console) + "\",\"exitCode\":" + std::to_string(result.exitCode) + "}";
  }
  std::vector<testdouble::File> after = testdouble::TheWorld().files;
  std::sort(after.begin(), after.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  return "{\"name\":" + Quoted(s.name) + ",\"machineByte\":" + std::to_string(machineByte) +
         ",\"freeBytes\":" + std::to_string(freeBytes) + ",\"before\":" + FileList(before) +
         ",\"runs\":" + runs + "],\"after\":" + FileList(after) + "}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: web_cases OUT.json\n");
    return 64;
  }
  std::string json = "[";
  bool first = true;
  for (size_t m = 0; m < std::size(kMachineBytes); ++m) {
    for (const auto& s : scenario::All()) {
      json += (first ? "\n" : ",\n") + Case(s, kMachineBytes[m], kFreeBytes[m]);
      first = false;
    }
  }
  json += "\n]\n";
  FILE* out = fopen(argv[1], "wb");
  if (out == nullptr || fwrite(json.data(), 1, json.size(), out) != json.size() ||
      fclose(out) != 0) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
