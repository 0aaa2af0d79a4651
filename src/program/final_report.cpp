#include "program/final_report.h"

#include "base/command_line.h"
#include "base/console.h"
#include "base/texts.h"
#include "program/banner.h"

namespace program {

void ShowFinalReport() {
  base::WriteLine(base::IsReverseMode() ? base::text::kRePatchUpOk : base::text::kCongratulation);
  if (base::FaxOption == 'F') base::WriteLine(base::text::kFaxReport);
  if (base::IsReverseMode()) return;
  if (IsFiveMhzSeries()) {
    base::WriteLine(base::text::kEnjoy);
    return;
  }
  for (const char* line : base::text::kEightMhzReport) base::WriteLine(line);
}

}  // namespace program
