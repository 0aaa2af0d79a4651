// The host programs' own lines, one table for Linux and Windows, each line
// in English and in Japanese: the host options' usage, version and
// refusals, the drop menu, the folder's lock and the names left behind.
// Only the system's words that follow some of them differ between the
// hosts. The DOS program's transcript is never among them.
#pragma once

#include <stdint.h>

namespace platform {

enum class HostLanguage : uint8_t { kEnglish, kJapanese };

enum class HostLine : uint8_t {
  kHelp,
  kVersion,
  // After "baudlift: OPTION".
  kUnknownOption,
  kTakesNoValue,
  kGivenTwice,
  kNeedsValue,
  kNeedsPartitionNumber,
  kNeedsImage,
  // After "baudlift: --in FOLDER", before the system's words.
  kCannotEnterFolder,
  // After "baudlift: --image FILE".
  kCannotOpenImage,
  kImageNotAFile,
  kImageHeld,
  // After "baudlift: FOLDER".
  kFolderInUse,
  kFolderNotLocked,
  // After "baudlift: ", before the system's words.
  kSystemError,
  // After "baudlift: NAME": a file the run could not remove.
  kLeftIncomplete,
  kOneAtATime,
  // The drop menu.
  kWorksOn,
  kMenuImage,
  kMenuPartition,
  kMenuFolder,
  kMenuDriver,
  kMenuBytes,
  kDriverMissing,
  kDriverTooLarge,
  kDriverCompressed,
  kDriverUnpatched,
  kDriverPatched,
  kDriverNeither,
  kMenuKeys,
  kMenuQuitOnly,
  // Windows: a console of its own waits before it closes.
  kPressAKeyToClose,
  kCount
};

struct HostLineText {
  const char* english;
  const char* japanese;
};

extern const HostLineText kHostLines[static_cast<int>(HostLine::kCount)];

// The language of a user whose system says `japaneseUser`, unless
// `override` (BAUDLIFT_LANG, or nullptr) is "en" or "ja".
HostLanguage LanguageOf(const char* override, bool japaneseUser);
// A POSIX locale name that is Japanese: one beginning "ja" ("ja_JP.UTF-8").
bool IsJapaneseLocale(const char* name);

// The language of every later HostText; English until chosen.
void ChooseHostLanguage(HostLanguage language);
HostLanguage ChosenHostLanguage();
const char* HostText(HostLine line);

}  // namespace platform
