/*
 * Prints the closing message of a successful run; a forward run on an 8MHz machine gets the
 * substitute speed settings instead of the cheerful ending.
 */
#include "app/final_report.h"

#include "app/banner.h"
#include "app/command_line.h"
#include "app/console.h"
#include "app/texts.h"

namespace app {

void ShowFinalReport() {
  WriteLine(IsReverseMode() ? text::kRePatchUpOk : text::kCongratulation);
  if (FaxOption == 'F') WriteLine(text::kFaxReport);
  if (IsReverseMode()) return;
  if (IsFiveMhzSeries()) {
    WriteLine(text::kEnjoy);
    return;
  }
  for (const char* line : text::kEightMhzReport) WriteLine(line);
}

}  // namespace app
