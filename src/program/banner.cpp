#include "program/banner.h"

#include "base/command_line.h"
#include "base/console.h"
#include "base/texts.h"
#include "base/version.h"
#include "platform/platform.h"

namespace program {
namespace {

constexpr uint8_t kFiveMhzMachineByte = 0x24;

void ShowMachineLines() {
  base::WriteLine(base::text::kMachineCanRaise);
  base::WritePiece(base::text::kMachineFiveMhzFirst);
  base::WriteLine(base::text::kMachineFiveMhzSecond);
  base::WriteLine(base::text::kMachineEightMhz);
  base::WriteLine(base::text::kMachineExchange);
  base::WriteLine(base::text::kMachineSettings);
  base::WritePiece(base::text::kThisMachineIs);
  base::WritePiece(IsFiveMhzSeries() ? base::text::kFiveMhz : base::text::kEightMhz);
  base::WritePiece(base::text::kSeriesEnd);
}

}  // namespace

bool IsFiveMhzSeries() { return platform::MachineByte() == kFiveMhzMachineByte; }

void ShowBanner() {
  base::WritePiece(base::text::kTitle);
  base::WritePiece(base::text::kProgramVersion);
  base::WritePiece(base::VersionText);
  base::WriteLine(base::VersionTrailer);
  base::WritePiece(base::text::kCreditsFirst);
  base::WriteLine(base::text::kCreditsSecond);
  // The undo-only option R leaves out the advice on machine speeds.
  if (base::MainMode != 'R') ShowMachineLines();
  base::WriteEmptyLine();
}

}  // namespace program
