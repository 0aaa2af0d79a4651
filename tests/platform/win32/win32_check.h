// What the Windows test programs share: checks that count their failures,
// the files of the current folder, the Windows layer's call table made to
// fail at any call, and whole runs of the program inside the test program.
// They run under wine, without a test framework of their own.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/win32/calls.h"
#include "platform/win32/windows_api.h"

namespace wincheck {

// Checks: a failure is printed with where it was and counted.
void Fail(const char* file, int line, const std::string& what);
int Failures();
#define WIN_CHECK(condition) \
  ((condition) ? void() : ::wincheck::Fail(__FILE__, __LINE__, #condition))
#define WIN_CHECK_EQ(actual, expected)                                                            \
  ((actual) == (expected) ? void()                                                                \
                          : ::wincheck::Fail(__FILE__, __LINE__,                                  \
                                             #actual " is " + std::to_string(actual) + ", not " + \
                                                 std::to_string(expected)))

// Files of the current folder, the only folder the tests work in.
void Make(const std::string& name, const std::string& content);
std::string Content(const std::string& name);
// Every name of the folder, sorted, in the spelling the folder holds.
std::vector<std::string> Names();
std::map<std::string, std::string> Files();
void ClearFolder();
std::wstring Wide(const std::string& text);

// One injected failure: the `nth` call (from 1) of the table's entry `call`
// fails with `error`; with `persistent`, every later one too.
struct Injection {
  int call = -1;
  int nth = 0;
  DWORD error = 0;
  bool persistent = false;
  bool breakInstead = false;  // Ctrl-C on entry to the call instead of a failure
  int alsoCall = -1;          // an entry of which every call fails as well, with `error`
};

int CallIndex(const char* name);
// Every entry of the layer's table replaced by one that counts its calls
// and fails as `injection` says; `base` is what they call otherwise.
void InstallFaultyCalls(const platform::Win32Calls& base);
void Inject(const Injection& injection);
// Calls made through the table since the last Inject, by entry.
const int* CallCounts();
bool Fired();

// The console-event handler the layer installed, for breaks made by a test.
PHANDLER_ROUTINE InstalledHandler();

struct RunResult {
  std::string output;
  int exitCode = -1;
};
// Runs the whole program with the arguments given, standard output
// captured, its exits caught, every call through the faulty table.
RunResult RunProgram(const std::vector<std::string>& arguments);

}  // namespace wincheck
