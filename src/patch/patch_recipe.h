// The byte sets that patch an image and undo the patch, as ordered lists of
// (kind, offset, value) that the state checks compare as well.
#pragma once

#include <stdint.h>

#include "patch/patch_bytes.h"
#include "patch/site_model.h"

namespace patch {

// Where a list entry's value comes from when it is not the table's own.
enum class ValueFrom : uint8_t { Table, CallLow, CallHigh, FaxJump, SavedStamp };

struct SiteByte {
  SiteKind kind;
  uint8_t offset;
  uint8_t value;  // for SavedStamp: which of its four bytes
  ValueFrom from;
};

template <uint8_t N>
struct SiteByteList {
  SiteByte items[N] = {};
  uint8_t count = 0;

  constexpr void Add(SiteKind kind, uint8_t offset, uint8_t value,
                     ValueFrom from = ValueFrom::Table) {
    items[count++] = SiteByte{kind, offset, value, from};
  }
  constexpr void AddRun(SiteKind kind, uint8_t offset, const uint8_t* bytes, uint8_t length) {
    for (uint8_t i = 0; i < length; ++i) Add(kind, static_cast<uint8_t>(offset + i), bytes[i]);
  }
};

constexpr SiteByteList<87> MakeUnpatchedBytes() {
  using enum SiteKind;
  SiteByteList<87> list;
  list.AddRun(GuardByte, 0, kUnpatchedGuard, kGuardLength);
  list.AddRun(RateLimit, 0, kUnpatchedLimit, 2);
  list.AddRun(RateCode, kRateCodeOffset, kUnpatchedRateCode, 4);
  list.AddRun(AreaByte, 0, PatchFiller.bytes, kPatchAreaLength);
  return list;
}

template <uint8_t N>
constexpr void AddPatchedRateSite(SiteByteList<N>* list) {
  using enum SiteKind;
  list->AddRun(GuardByte, 0, kPatchedGuard, kGuardLength - 1);
  list->Add(GuardJump, kGuardJumpOffset, kComputedValue);
  list->AddRun(RateLimit, 0, kPatchedLimit, 2);
  list->Add(RateCode, kRateCodeOffset, kCallOpcode);
  list->Add(RateCode, kRateCodeOffset + 1, 0, ValueFrom::CallLow);
  list->Add(RateCode, kRateCodeOffset + 2, 0, ValueFrom::CallHigh);
  list->Add(RateCode, kRateCodeOffset + 3, kNop);
}

constexpr SiteByteList<81> MakePatchBytes() {
  using enum SiteKind;
  SiteByteList<81> list;
  AddPatchedRateSite(&list);
  for (uint8_t i = 0; i < kRateRoutineLength; ++i) {
    if (i == kFaxJumpOffset) {
      list.Add(AreaByte, i, kPlainJump, ValueFrom::FaxJump);
    } else {
      list.Add(AreaByte, i, RateRoutine[i]);
    }
  }
  list.AddRun(AreaByte, kSignatureOffset, kSignature, kSignatureLength);
  for (uint8_t i = 0; i < 4; ++i) {
    list.Add(AreaByte, static_cast<uint8_t>(kStampOffset + i), i, ValueFrom::SavedStamp);
  }
  return list;
}

// Leaves out the byte /F sets, the filler the patch keeps, and under the
// older layout everything the old routine and signature do not share.
constexpr SiteByteList<77> MakePatchedCheck() {
  using enum SiteKind;
  SiteByteList<77> list;
  AddPatchedRateSite(&list);
  list.AddRun(AreaByte, 0, RateRoutine, kSharedRoutineLength);
  for (uint8_t i = kSharedRoutineLength; i < kRateRoutineLength; ++i) {
    if (i != kFaxJumpOffset) list.Add(NewLayoutByte, i, RateRoutine[i]);
  }
  list.AddRun(NewLayoutByte, kSignatureOffset, kSignature, kSignatureMarkStart);
  list.AddRun(SignatureByte, kSignatureMarkOffset, kSignature + kSignatureMarkStart,
              kSignatureLength - kSignatureMarkStart);
  list.Add(StampRead, kStampOffset, kComputedValue);
  return list;
}

inline constexpr SiteByteList<87> kUnpatchedBytes = MakeUnpatchedBytes();
inline constexpr SiteByteList<81> kPatchBytes = MakePatchBytes();
inline constexpr SiteByteList<77> kPatchedCheck = MakePatchedCheck();

static_assert(kUnpatchedBytes.count == 87 && kPatchBytes.count == 81 && kPatchedCheck.count == 77);

// The value an entry stands for in this run.
uint8_t SiteByteValue(const SiteByte& entry);

void ApplyPatchBytes();
void RestoreOriginalBytes();

}  // namespace patch
