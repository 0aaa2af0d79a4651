// The byte values of the driver and of the patch, and the patterns the site
// searches look for. All are x86 code or data of COMM.DRV as this program
// knows it; they are written and compared exactly as they stand.
#pragma once

#include <stdint.h>

namespace patch {

constexpr uint8_t kPatchAreaLength = 76;
constexpr char kFillerText[] = "PATCH !!";
constexpr uint8_t kFillerTextLength = 8;

struct PatchAreaBytes {
  uint8_t bytes[kPatchAreaLength];
};

// The unpatched patch area: "PATCH !!" nine times, then "PATC".
constexpr PatchAreaBytes MakePatchFiller() {
  PatchAreaBytes filler = {};
  for (uint8_t i = 0; i < kPatchAreaLength; ++i) {
    filler.bytes[i] = static_cast<uint8_t>(kFillerText[i % kFillerTextLength]);
  }
  return filler;
}
inline constexpr PatchAreaBytes PatchFiller = MakePatchFiller();

// Guard: CMP AX,4B00h; JA +66h  becomes  MOV DX,0010h; JMP SHORT RateSite-1.
constexpr uint8_t kGuardLength = 5;
constexpr uint8_t kUnpatchedGuard[kGuardLength] = {0x3D, 0x00, 0x4B, 0x77, 0x66};
constexpr uint8_t kPatchedGuard[kGuardLength - 1] = {0xBA, 0x10, 0x00, 0xEB};
constexpr uint8_t kGuardJumpOffset = 4;

// The rate limit, low byte first: 9600 unpatched, 38400 patched.
constexpr uint8_t kUnpatchedLimit[2] = {0x80, 0x25};
constexpr uint8_t kPatchedLimit[2] = {0x00, 0x96};

// MOV CL,4Bh; DIV CL  becomes  CALL PatchArea; NOP.
constexpr uint8_t kRateCodeOffset = 9;
constexpr uint8_t kUnpatchedRateCode[4] = {0xB1, 0x4B, 0xF6, 0xF1};
constexpr uint8_t kCallOpcode = 0xE8;
constexpr uint8_t kNop = 0x90;
// The call's displacement counts from the byte after it.
constexpr uint16_t kCallEndOffset = 12;

// The routine the call reaches, placed at PatchArea + 0.
constexpr uint8_t kRateRoutineLength = 56;
constexpr uint8_t RateRoutine[kRateRoutineLength] = {
    0x52, 0x31, 0xD2, 0xB9, 0x4B, 0x00, 0xF7, 0xF1,        // push dx; xor dx,dx; mov cx,75; div cx
    0x83, 0xFA, 0x00, 0x75, 0x14,                          // remainder: to the ending
    0x80, 0xFC, 0x00, 0x74, 0x13,                          // quotient below 256: to the tests
    0x5A,                                                  // pop dx
    0xD1, 0xEA, 0xFE, 0xCC, 0x80, 0xFC, 0x00, 0x75, 0xF7,  // shift dx per 256
    0xB0, 0x80,                                            // al = 128, the 9600 result
    0x52, 0x31, 0xD2,                                      // push dx; xor dx,dx
    0x88, 0xD4, 0x5A, 0xC3,                                // ending: ah = dl; pop dx; ret
    0x3C, 0x20, 0x74, 0xF8,                                // 2400: to the ending (or 19200)
    0x3C, 0xC0, 0x75, 0xF4,                                // not 14400: to the ending
    0xB8, 0x00, 0x96, 0xEB, 0xCF,                          // 14400 becomes 38400
    0xB8, 0x00, 0x4B, 0xEB, 0xCA,                          // 2400 becomes 19200 (fax)
    0x20,
};
// The jump taken for rate 2400: to the ending, or with /F to offset 50.
constexpr uint8_t kFaxJumpOffset = 40;
constexpr uint8_t kPlainJump = 0xF8;
constexpr uint8_t kFaxJump = 0x09;
// The part of the routine that drivers of every program version share.
constexpr uint8_t kSharedRoutineLength = 37;

constexpr uint8_t kSignatureOffset = 62;
constexpr uint8_t kSignatureLength = 10;
constexpr uint8_t kSignature[kSignatureLength] = {'b', 'y', ' ', '[', 'V', 'A', 'R', 'N', ']', ' '};
// The "[VARN] " part, the one the older layout shares.
constexpr uint8_t kSignatureMarkOffset = 65;
constexpr uint8_t kSignatureMarkStart = 3;

constexpr uint8_t kStampOffset = 72;

// The value of an entry whose byte the primitives compute or read themselves
// (the guard's jump displacement, the stored stamp).
constexpr uint8_t kComputedValue = 0;

// Search patterns.
constexpr uint8_t kCompressedMagic[4] = {'S', 'Z', 'D', 'D'};
constexpr uint8_t kFillerStart[2] = {0x50, 0x41};
// The patch area begins one "PATCH !!" after the first "PA" found.
constexpr uint16_t kFillerLead = 8;
constexpr uint8_t kGuardCompare[3] = {0x3D, 0x00, 0x4B};
// CMP AX,imm16 with the limit; the position found is that of the limit.
constexpr uint8_t kUnpatchedRateCompare[3] = {0x3D, 0x80, 0x25};
constexpr uint8_t kPatchedRateCompare[3] = {0x3D, 0x00, 0x96};
constexpr int32_t kRateCompareLead = -1;
// Every search step stops this many bytes before the end of the image.
constexpr int32_t kSearchTail = 48;

}  // namespace patch
