// The one reading of a boot sector, which the partition probe and the
// volume mount share: the shapes DOS formats, in every sector size a PC-98
// uses, and the boot sectors either must refuse.
#include "fat/boot_sector.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "fat/bytes.h"
#include "fat/layout.h"

namespace {

struct Fields {
  uint16_t sectorBytes;
  uint8_t perCluster;
  uint16_t reserved;
  uint8_t fats;
  uint16_t rootEntries;
  uint16_t sectors16;
  uint32_t sectors32;
  uint8_t media;
  uint16_t fatSectors;
};

struct Case {
  const char* name;
  Fields fields;
  uint64_t volumeBytes;  // 0: the sectors the boot sector counts
  bool looksLikeOne;
  fat::Status status;
  // kOk: the volume's shape
  bool fat12;
  uint32_t lastCluster;
  uint64_t dataOffset;
};

constexpr Fields kFloppy = {512, 1, 1, 2, 224, 2880, 0, 0xF0, 9};
constexpr Fields kPc98Floppy = {1024, 1, 1, 2, 192, 1232, 0, 0xFE, 2};
constexpr Fields kSmall = {256, 4, 1, 2, 512, 40000, 0, 0xF8, 78};
constexpr Fields kLarge = {512, 4, 1, 2, 512, 0, 100000, 0xF8, 98};
constexpr Fields kHuge = {2048, 4, 1, 2, 512, 0, 200000, 0xF8, 49};

Fields With(Fields f, void (*change)(Fields*)) {
  change(&f);
  return f;
}

const Case kCases[] = {
    {"Fat12Of512", kFloppy, 0, true, fat::kOk, true, 2848, 33 * 512},
    {"Fat12Of1024", kPc98Floppy, 0, true, fat::kOk, true, 1222, 11 * 1024},
    {"Fat16Of256", kSmall, 0, true, fat::kOk, false, 9945, 221 * 256},
    {"Fat16Of512InTheLongCount", kLarge, 0, true, fat::kOk, false, 24943, 229 * 512},
    {"Fat16Of2048", kHuge, 0, true, fat::kOk, false, 49974, 107 * 2048},
    {"ZeroSectorSize", With(kFloppy, [](Fields* f) { f->sectorBytes = 0; }), 0, false, fat::kNotFat,
     false, 0, 0},
    {"OddSectorSize", With(kFloppy, [](Fields* f) { f->sectorBytes = 513; }), 0, false,
     fat::kNotFat, false, 0, 0},
    {"SectorSizeBeyond2048", With(kFloppy, [](Fields* f) { f->sectorBytes = 4096; }), 0, false,
     fat::kNotFat, false, 0, 0},
    {"SectorSizeBelow256", With(kFloppy, [](Fields* f) { f->sectorBytes = 128; }), 0, false,
     fat::kNotFat, false, 0, 0},
    {"ZeroSectorsPerCluster", With(kFloppy, [](Fields* f) { f->perCluster = 0; }), 0, false,
     fat::kNotFat, false, 0, 0},
    {"SectorsPerClusterNotAPowerOfTwo", With(kFloppy, [](Fields* f) { f->perCluster = 3; }), 0,
     false, fat::kNotFat, false, 0, 0},
    {"NoFats", With(kFloppy, [](Fields* f) { f->fats = 0; }), 0, false, fat::kNotFat, false, 0, 0},
    {"ThreeFats", With(kFloppy, [](Fields* f) { f->fats = 3; }), 0, false, fat::kNotFat, false, 0,
     0},
    {"ZeroReserved", With(kFloppy, [](Fields* f) { f->reserved = 0; }), 0, false, fat::kNotFat,
     false, 0, 0},
    {"MediaBelowF0", With(kFloppy, [](Fields* f) { f->media = 0xEF; }), 0, false, fat::kNotFat,
     false, 0, 0},
    {"NoRootFolderIsFat32", With(kFloppy, [](Fields* f) { f->rootEntries = 0; }), 0, true,
     fat::kFat32, false, 0, 0},
    {"NoFatSizeIsFat32", With(kFloppy, [](Fields* f) { f->fatSectors = 0; }), 0, true, fat::kFat32,
     false, 0, 0},
    {"TooManyClustersForFat16", With(kLarge, [](Fields* f) { f->perCluster = 1; }), 0, true,
     fat::kFat32, false, 0, 0},
    {"MoreSectorsThanTheVolume", kFloppy, 2879 * 512, true, fat::kVolumeDamaged, false, 0, 0},
    {"NoSectorCountAtAll", With(kLarge, [](Fields* f) { f->sectors32 = 0; }), 512 * 100000, true,
     fat::kVolumeDamaged, false, 0, 0},
    {"AreasFillTheWholeVolume", With(kFloppy, [](Fields* f) { f->sectors16 = 33; }), 0, true,
     fat::kVolumeDamaged, false, 0, 0},
    {"FatTooShortForItsClusters", With(kFloppy, [](Fields* f) { f->fatSectors = 8; }), 0, true,
     fat::kVolumeDamaged, false, 0, 0},
};

void Lay(const Fields& f, uint8_t* s) {
  memset(s, 0, fat::kBootReadBytes);
  fat::PutLe16(s + fat::kBootSectorBytes, f.sectorBytes);
  s[fat::kBootSectorsPerCluster] = f.perCluster;
  fat::PutLe16(s + fat::kBootReservedSectors, f.reserved);
  s[fat::kBootFatCount] = f.fats;
  fat::PutLe16(s + fat::kBootRootEntries, f.rootEntries);
  fat::PutLe16(s + fat::kBootSectors16, f.sectors16);
  s[fat::kBootMedia] = f.media;
  fat::PutLe16(s + fat::kBootFatSectors, f.fatSectors);
  fat::PutLe32(s + fat::kBootSectors32, f.sectors32);
}

class BootSectors : public testing::TestWithParam<Case> {};

TEST_P(BootSectors, AreToldAndLaidOutAsDosLaysThemOut) {
  const Case& c = GetParam();
  uint8_t sector[fat::kBootReadBytes];
  Lay(c.fields, sector);
  const uint32_t counted = c.fields.sectors16 != 0 ? c.fields.sectors16 : c.fields.sectors32;
  const uint64_t volume =
      c.volumeBytes != 0 ? c.volumeBytes : static_cast<uint64_t>(counted) * c.fields.sectorBytes;
  EXPECT_EQ(fat::LooksLikeBootSector(sector), c.looksLikeOne);
  fat::BootSector boot;
  ASSERT_EQ(fat::DecodeBootSector(sector, volume, &boot), c.status);
  if (c.status != fat::kOk) return;
  EXPECT_EQ(boot.sectorBytes, c.fields.sectorBytes);
  EXPECT_EQ(boot.clusterBytes, uint32_t{c.fields.sectorBytes} * c.fields.perCluster);
  EXPECT_EQ(boot.fat12, c.fat12);
  EXPECT_EQ(boot.lastCluster, c.lastCluster);
  EXPECT_EQ(boot.fatOffset, uint32_t{c.fields.reserved} * c.fields.sectorBytes);
  EXPECT_EQ(boot.fatBytes, uint32_t{c.fields.fatSectors} * c.fields.sectorBytes);
  EXPECT_EQ(boot.rootOffset, boot.fatOffset + 2ull * boot.fatBytes);
  EXPECT_EQ(boot.rootEntries, c.fields.rootEntries);
  EXPECT_EQ(boot.dataOffset, c.dataOffset);
  EXPECT_STREQ(boot.label, "");
}

INSTANTIATE_TEST_SUITE_P(Table, BootSectors, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// An NTFS boot sector may carry a block DOS would take; the volume refuses
// it all the same.
TEST(BootSector, NtfsIsNotFatWhateverItsBlockSays) {
  uint8_t sector[fat::kBootReadBytes];
  Lay(kFloppy, sector);
  memcpy(sector + fat::kBootOemName, "NTFS    ", 8);
  fat::BootSector boot;
  EXPECT_EQ(fat::DecodeBootSector(sector, 2880 * 512, &boot), fat::kNotFat);
}

// The label of an extended boot sector, without its trailing spaces; none
// without the extended mark.
TEST(BootSector, TheLabelIsTakenOnlyFromAnExtendedBootSector) {
  uint8_t sector[fat::kBootReadBytes];
  Lay(kFloppy, sector);
  memcpy(sector + fat::kBootLabel, "WIN31      ", fat::kBootLabelBytes);
  fat::BootSector boot;
  ASSERT_EQ(fat::DecodeBootSector(sector, 2880 * 512, &boot), fat::kOk);
  EXPECT_STREQ(boot.label, "");
  sector[fat::kBootExtendedMark] = fat::kBootExtended;
  ASSERT_EQ(fat::DecodeBootSector(sector, 2880 * 512, &boot), fat::kOk);
  EXPECT_STREQ(boot.label, "WIN31");
}

}  // namespace
