// Where the patch sites lie and the two primitives through which every patch
// byte is written and every check byte compared.
#pragma once

#include <stdint.h>

namespace patch {

enum class SiteKind : uint8_t {
  RateCode = 0,       // RateSite + offset
  AreaByte = 1,       // PatchArea + offset
  RateLimit = 2,      // RateSite + offset, skipped while DivideOnly
  GuardByte = 3,      // GuardSite + offset, skipped while GuardSite is 0
  GuardJump = 4,      // as GuardByte, the value is the computed jump displacement
  StampRead = 5,      // compare only: takes the stored stamp into SavedStamp
  NewLayoutByte = 6,  // compare only: PatchArea + offset, skipped under O
  SignatureByte = 7,  // compare only: PatchArea + offset, 8 lower under O
};

// The signature of versions up to 1.08 stands this many bytes lower.
constexpr uint16_t OldLayoutShift = 8;

extern uint16_t RateSiteTable[256];
extern uint16_t PatchAreaTable[256];
extern uint16_t GuardSiteTable[256];
extern bool DivideOnly;
extern int16_t CallDisplacement;

void InitSiteTables();

uint16_t RateSite();
uint16_t PatchArea();
uint16_t GuardSite();

// PatchArea - RateSite - 12, wrapping: the near call at RateSite + 9 lands on
// PatchArea.
int16_t ComputeCallDisplacement();

void WriteSiteByte(SiteKind kind, uint16_t offset, uint8_t value);
bool SiteByteMatches(SiteKind kind, uint16_t offset, uint8_t value);

}  // namespace patch
