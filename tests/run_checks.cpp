/*
 * Judges a transcript by reading whole lines back from its end and comparing their beginnings with
 * known texts.
 */
#include "run_checks.h"

#include <cstdio>

#include "app/texts.h"

namespace runchecks {

// With "a\r\nb\r\n" and `*end` 6 this returns "b" and sets `*end` to 3; a second call returns "a"
// and sets it to 0.
std::string_view LineBefore(std::string_view console, size_t* end) {
  size_t stop = *end;
  if (stop >= 2 && console[stop - 2] == '\r' && console[stop - 1] == '\n') stop -= 2;
  size_t start = stop;
  while (start > 0 && console[start - 1] != '\n') --start;
  *end = start;
  return console.substr(start, stop - start);
}

std::string_view LastLine(std::string_view console) {
  size_t end = console.size();
  return LineBefore(console, &end);
}

bool RunTimeErrorReported(std::string_view console, int code) {
  char head[] = "Runtime error 000 at ";
  // The digits start at 14, and snprintf's null lands on 17, so the space there is put back. Code
  // 5 gives "005".
  std::snprintf(head + 14, 4, "%03d", code);
  head[17] = ' ';
  size_t end = console.size();
  const std::string_view last = LineBefore(console, &end);
  // The first call moved `end`, so this one reads the line before the last.
  return last.starts_with(head) || LineBefore(console, &end).starts_with(head);
}

bool RefusalLine(std::string_view line) {
  namespace t = app::text;
  for (const char* refusal : {t::kDontMake, t::kFileNotFound, t::kFileSize, t::kNotEnoughSpace,
                              t::kCanNotPatch, t::kNoPatchArea, t::kCanNotRePatch}) {
    if (line.starts_with(refusal)) return true;
  }
  return false;
}

const char* BackupName(char mode) {
  if (mode == 'P') return "COMM_ORG.DRV";
  if (mode == 'B' || mode == 'O') return "BAUDLIFT.DRV";
  return nullptr;
}

}  // namespace runchecks
