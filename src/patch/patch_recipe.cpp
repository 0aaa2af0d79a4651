#include "patch/patch_recipe.h"

#include "base/command_line.h"
#include "driverfile/driver_image.h"

namespace patch {
namespace {

template <uint8_t N>
void WriteAll(const SiteByteList<N>& list) {
  for (uint8_t i = 0; i < list.count; ++i) {
    const SiteByte& entry = list.items[i];
    WriteSiteByte(entry.kind, entry.offset, SiteByteValue(entry));
  }
}

}  // namespace

uint8_t SiteByteValue(const SiteByte& entry) {
  const uint16_t call = static_cast<uint16_t>(CallDisplacement);
  switch (entry.from) {
    case ValueFrom::CallLow:
      return static_cast<uint8_t>(call);
    case ValueFrom::CallHigh:
      return static_cast<uint8_t>(call >> 8);
    case ValueFrom::FaxJump:
      return base::FaxOption == 'F' ? kFaxJump : kPlainJump;
    case ValueFrom::SavedStamp:
      return driverfile::SavedStamp[entry.value];
    case ValueFrom::Table:
      break;
  }
  return entry.value;
}

void ApplyPatchBytes() { WriteAll(kPatchBytes); }

void RestoreOriginalBytes() { WriteAll(kUnpatchedBytes); }

}  // namespace patch
