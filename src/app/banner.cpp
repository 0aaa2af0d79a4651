/*
 * Prints the program's opening lines and tells which speed series the machine belongs to.
 * ShowBanner reads MainMode to choose its lines, so the command line must be parsed before it
 * runs. The final report repeats the same machine test.
 */
#include "app/banner.h"

#include "app/command_line.h"
#include "app/console.h"
#include "app/texts.h"
#include "app/version.h"
#include "platform/platform.h"

namespace app {
namespace {

constexpr uint8_t kFiveMhzMachineByte = 0x24;

void ShowMachineLines() {
  WriteLine(text::kMachineCanRaise);
  WritePiece(text::kMachineFiveMhzFirst);
  WriteLine(text::kMachineFiveMhzSecond);
  WriteLine(text::kMachineEightMhz);
  WriteLine(text::kMachineExchange);
  WriteLine(text::kMachineSettings);
  WritePiece(text::kThisMachineIs);
  // A machine byte other than 24h is shown as 8MHz; there is no third, unknown answer.
  WritePiece(IsFiveMhzSeries() ? text::kFiveMhz : text::kEightMhz);
  WritePiece(text::kSeriesEnd);
}

}  // namespace

bool IsFiveMhzSeries() { return platform::MachineByte() == kFiveMhzMachineByte; }

void ShowBanner() {
  WritePiece(text::kTitle);
  WritePiece(text::kProgramVersion);
  WritePiece(VersionText);
  WriteLine(VersionTrailer);
  WritePiece(text::kCreditsFirst);
  WriteLine(text::kCreditsSecond);
  // The undo-only option R leaves out the advice on machine speeds.
  if (MainMode != 'R') ShowMachineLines();
  WriteEmptyLine();
}

}  // namespace app
