#pragma once

namespace app {

void ShowFinalReport();

}  // namespace app
