#pragma once

namespace program {

void ShowFinalReport();

}  // namespace program
