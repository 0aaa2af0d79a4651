// The disk formats beyond HDI, NHD, FDI and D88 through the host program:
// each FAT volume wrapped in its container, patched and undone with
// --image, taken out again, must equal the bare volume patched and undone
// the same way, byte for byte, with the same transcripts, the container's
// header as it was. Then each format's pitfalls: NFD slots out of R order
// and r1 sectors in several copies or beside special-read data, DIM tracks
// the file does not store, Virtual98 sectors out of order and stored only
// as fill bytes where the new file's clusters go, hard disks whose files
// end before their disks, 256-byte sectors, and the write-protect flags.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/container_writers.h"
#include "support/fixture_builder.h"
#include "support/host_files.h"
#include "support/image_builder.h"

namespace imagebuilder {
void PrintTo(const DiskLayout& layout, std::ostream* out) { *out << layout.name; }
}  // namespace imagebuilder

namespace {

using imagebuilder::Container;
using imagebuilder::DiskLayout;

const fixture::Image kDriver = fixture::Unpatched(fixture::kV3);
constexpr containerwriters::Floppy k2hd = {1024, 8, 154};

std::string Temp() { return hostfiles::ProgramScratchFolder("containers"); }

void Must(const std::vector<std::string>& words) {
  std::string output;
  ASSERT_EQ(childprocess::Run(words, &output), 0) << words[0] << ": " << output;
}

// A bare volume of `layout` holding \WINDOWS\SYSTEM\COMM.DRV and README.TXT.
std::string MakeVolume(const DiskLayout& layout) {
  const std::string volume = Temp() + "/volume";
  std::string error;
  EXPECT_TRUE(imagebuilder::FormatVolume(layout, volume, &error)) << error;
  hostfiles::WriteFile(Temp() + "/COMM.DRV", std::string(kDriver.begin(), kDriver.end()));
  hostfiles::SetStamp(Temp() + "/COMM.DRV", fixture::kFound);
  hostfiles::WriteFile(Temp() + "/README.TXT", "read me\r\n");
  Must({"mmd", "-i", volume, "::/WINDOWS", "::/WINDOWS/SYSTEM"});
  Must({"mcopy", "-m", "-i", volume, Temp() + "/COMM.DRV", Temp() + "/README.TXT",
        "::/WINDOWS/SYSTEM/"});
  return hostfiles::ReadFile(volume);
}

struct Ran {
  std::string output;
  std::string errors;
  int exitCode;
};

Ran Baudlift(const std::string& image, const std::string& tail) {
  Ran run;
  run.exitCode = childprocess::Run({BAUDLIFT_PROGRAM, "--image", image, tail}, &run.output,
                                   "/dev/null", &run.errors);
  return run;
}

void ExpectSameRun(const Ran& inContainer, const Ran& bare) {
  EXPECT_EQ(inContainer.output, bare.output);
  EXPECT_EQ(inContainer.errors, bare.errors);
  EXPECT_EQ(inContainer.exitCode, bare.exitCode);
}

std::string FileOnVolume(const std::string& volume, const std::string& path) {
  const std::string file = Temp() + "/look";
  hostfiles::WriteFile(file, volume);
  std::string bytes;
  if (childprocess::Run({"mtype", "-i", file, "::/" + path}, &bytes) != 0) return "<missing>";
  return bytes;
}

bool Clean(const std::string& volume, std::string* report) {
  const std::string file = Temp() + "/checked";
  hostfiles::WriteFile(file, volume);
  return childprocess::Run({"fsck.fat", "-n", file}, report) == 0;
}

uint32_t Dword(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// The header bytes no patch may change.
size_t HeaderBytes(const DiskLayout& layout, const std::string& image) {
  switch (layout.container) {
    case Container::kNfd0:
    case Container::kNfd1:
      return Dword(image, 0x110);
    case Container::kDim:
      return 0x100;
    case Container::kDcp:
      return 0xA2;
    case Container::kVfd:
      return 0xC3FC;
    case Container::kVhd:
      return containerwriters::kVhdHeader;
    case Container::kThd:
      return containerwriters::kThdHeader;
    case Container::kSlh:
      return containerwriters::kSlhHeader;
    default:
      return 0;
  }
}

// Virtual98: the table may differ only in the IDs of sectors that were
// fill bytes and now point at whole sectors appended past the old end.
void ExpectOnlyAppendedIds(const std::string& before, const std::string& after) {
  size_t appended = 0;
  for (size_t id = 0xDC; id < 0xDC + 160 * 26 * 12; id += 12) {
    if (before.compare(id, 12, after, id, 12) == 0) continue;
    ++appended;
    EXPECT_EQ(Dword(before, id + 8), 0xFFFFFFFFu) << id;
    EXPECT_GE(Dword(after, id + 8), before.size()) << id;
    EXPECT_EQ(static_cast<uint8_t>(after[id + 4]), 0xFF) << id;
    EXPECT_EQ(before.compare(id, 4, after, id, 4), 0) << id;
    EXPECT_EQ(before.compare(id + 5, 3, after, id + 5, 3), 0) << id;
  }
  EXPECT_GT(appended, 0u) << "the new file's clusters were fill bytes";
  EXPECT_EQ(after.size(), before.size() + appended * 1024);
  EXPECT_EQ(before.compare(0, 0xDC, after, 0, 0xDC), 0);
  const size_t tableEnd = 0xDC + 160 * 26 * 12;
  EXPECT_EQ(before.compare(tableEnd, 0xC3FC - tableEnd, after, tableEnd, 0xC3FC - tableEnd), 0);
}

std::vector<DiskLayout> NewContainers() {
  std::vector<DiskLayout> all;
  for (const auto& layout : imagebuilder::AllContainers()) {
    if (layout.container == Container::kNfd0 || layout.container == Container::kNfd1 ||
        layout.container == Container::kVfd)
      all.push_back(layout);
  }
  for (const auto& layout : imagebuilder::HostOnlyContainers()) all.push_back(layout);
  return all;
}

class RoundTrip : public testing::TestWithParam<DiskLayout> {};

TEST_P(RoundTrip, PatchAndUndoInTheContainerEqualThemOnTheBareVolume) {
  const DiskLayout& layout = GetParam();
  const std::string volume = MakeVolume(layout);
  const std::string bare = Temp() + "/bare.img";
  const std::string image = Temp() + "/disk." + imagebuilder::Extension(layout);
  hostfiles::WriteFile(bare, volume);
  std::string error;
  ASSERT_TRUE(imagebuilder::WrapVolume(layout, bare, image, &error)) << error;
  const std::string wrapped = hostfiles::ReadFile(image);
  for (const char* tail : {"/P", "/B"}) {
    SCOPED_TRACE(tail);
    ExpectSameRun(Baudlift(image, tail), Baudlift(bare, tail));
    ASSERT_TRUE(imagebuilder::UnwrapVolume(layout, image, Temp() + "/unwrapped", &error)) << error;
    EXPECT_TRUE(hostfiles::ReadFile(Temp() + "/unwrapped") == hostfiles::ReadFile(bare))
        << "the volume in the container is the bare volume";
  }
  EXPECT_NE(hostfiles::ReadFile(bare), volume) << "the runs changed the volume";
  const std::string after = hostfiles::ReadFile(image);
  const size_t header = HeaderBytes(layout, wrapped);
  if (layout.container == Container::kVfd && !layout.allStored) {
    ExpectOnlyAppendedIds(wrapped, after);
  } else {
    EXPECT_EQ(wrapped.compare(0, header, after, 0, header), 0) << "the header is unchanged";
  }
  if (layout.container == Container::kNfd1) {
    EXPECT_TRUE(containerwriters::NfdR1CopiesAgree(after)) << "every copy was written";
  }
  if (imagebuilder::IsFloppy(layout) && (layout.container != Container::kVfd || layout.allStored)) {
    EXPECT_EQ(after.size(), wrapped.size());
  }
  if (layout.container == Container::kVhd || layout.container == Container::kThd ||
      layout.container == Container::kSlh) {
    EXPECT_GT(after.size(), wrapped.size()) << "the short disk grew where the new file went";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, testing::ValuesIn(NewContainers()),
                         [](const testing::TestParamInfo<DiskLayout>& info) {
                           std::string name = info.param.name;
                           for (auto& c : name)
                             c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

const DiskLayout k2hdLayout = {"2hd", Container::kHdm};

// The track of the last byte a patch of the bare volume changes: where the
// new file's clusters go.
uint32_t TrackOfNewClusters(const std::string& before, const std::string& after) {
  size_t last = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) last = i;
  }
  return static_cast<uint32_t>(last / (k2hd.perTrack * k2hd.sectorSize));
}

// The bare 2HD volume before and after /P.
struct Patched {
  std::string before;
  std::string after;
  Ran run;
};
Patched PatchBare() {
  Patched p;
  p.before = MakeVolume(k2hdLayout);
  const std::string bare = Temp() + "/bare.img";
  hostfiles::WriteFile(bare, p.before);
  p.run = Baudlift(bare, "/P");
  p.after = hostfiles::ReadFile(bare);
  return p;
}

// A track with a special-read record is written like any other, every copy
// of each sector, its record and data left as they are: with the record on
// the track of the FAT, on the track where the root ends, and on the track
// the new clusters go to, /P and then /B give the bare volume's files.
TEST(Nfd, ATrackWithASpecialReadRecordIsPatchedAndRestoredLikeAnyOther) {
  const Patched bare = PatchBare();
  for (const uint32_t diag : {0u, 1u, TrackOfNewClusters(bare.before, bare.after)}) {
    SCOPED_TRACE("the record on track " + std::to_string(diag));
    const std::string image = Temp() + "/diag.nfd";
    const std::string wrapped = containerwriters::NfdR1(bare.before, k2hd, 3, diag);
    hostfiles::WriteFile(image, wrapped);
    const Ran run = Baudlift(image, "/P");
    ExpectSameRun(run, bare.run);
    const std::string after = hostfiles::ReadFile(image);
    ASSERT_EQ(after.size(), wrapped.size());
    const std::string special(64, '\x6D');
    ASSERT_NE(wrapped.find(special), std::string::npos);
    EXPECT_EQ(after.find(special), wrapped.find(special)) << "the special-read data is kept";
    const size_t record = wrapped.find(std::string("\x02", 1) + static_cast<char>(diag / 2));
    EXPECT_EQ(after.compare(record, 16, wrapped, record, 16), 0) << "the record is kept";
    EXPECT_TRUE(containerwriters::NfdR1CopiesAgree(after));
    const std::string volume = containerwriters::FromNfdR1(after, k2hd);
    std::string report;
    EXPECT_TRUE(Clean(volume, &report)) << report;
    for (const char* file : {"WINDOWS/SYSTEM/COMM.DRV", "WINDOWS/SYSTEM/COMM_ORG.DRV"})
      EXPECT_EQ(FileOnVolume(volume, file), FileOnVolume(bare.after, file)) << file;
    const Ran back = Baudlift(image, "/B");
    EXPECT_EQ(back.exitCode, 0) << back.output << back.errors;
    const std::string restored = hostfiles::ReadFile(image);
    EXPECT_EQ(restored.find(special), wrapped.find(special));
    EXPECT_TRUE(containerwriters::NfdR1CopiesAgree(restored));
    EXPECT_EQ(FileOnVolume(containerwriters::FromNfdR1(restored, k2hd), "WINDOWS/SYSTEM/COMM.DRV"),
              FileOnVolume(bare.before, "WINDOWS/SYSTEM/COMM.DRV"));
  }
}

// The tracks of `volume` that hold anything, and the `spare` last ones.
std::vector<bool> UsedTracks(const std::string& volume, uint32_t spare) {
  const size_t track = k2hd.perTrack * k2hd.sectorSize;
  std::vector<bool> stored(k2hd.tracks);
  for (uint32_t t = 0; t < k2hd.tracks; ++t) {
    stored[t] =
        t + spare >= k2hd.tracks || volume.find_first_not_of('\0', t * track) < (t + 1) * track;
  }
  return stored;
}

// DIM and DCP keep whole tracks, only those their flags mark stored.
struct TrackFormat {
  const char* name;
  std::string (*wrap)(const std::string&, uint8_t, const containerwriters::Floppy&,
                      const std::vector<bool>&);
  std::string (*unwrap)(const std::string&, const containerwriters::Floppy&);
  uint8_t media;  // 2HD, 8 x 1024
  size_t header;
  const char* extension;
};

void PrintTo(const TrackFormat& f, std::ostream* out) { *out << f.name; }

class SparseTracks : public testing::TestWithParam<TrackFormat> {};

TEST_P(SparseTracks, NewClustersGoOnTheTracksTheFileStores) {
  const TrackFormat& f = GetParam();
  const Patched bare = PatchBare();
  const std::string image = Temp() + "/sparse." + f.extension;
  const std::string wrapped = f.wrap(bare.before, f.media, k2hd, UsedTracks(bare.before, 4));
  hostfiles::WriteFile(image, wrapped);
  const Ran run = Baudlift(image, "/P");
  EXPECT_EQ(run.output, bare.run.output) << "the free space is the volume's";
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const std::string after = hostfiles::ReadFile(image);
  EXPECT_EQ(after.size(), wrapped.size()) << "the file never grows";
  EXPECT_EQ(after.compare(0, f.header, wrapped, 0, f.header), 0);
  const std::string volume = f.unwrap(after, k2hd);
  std::string report;
  EXPECT_TRUE(Clean(volume, &report)) << report;
  EXPECT_EQ(FileOnVolume(volume, "WINDOWS/SYSTEM/COMM.DRV"),
            FileOnVolume(bare.after, "WINDOWS/SYSTEM/COMM.DRV"));
  EXPECT_EQ(FileOnVolume(volume, "WINDOWS/SYSTEM/COMM_ORG.DRV"),
            std::string(kDriver.begin(), kDriver.end()));
}

TEST_P(SparseTracks, WhenItsStoredTracksRunOutTheWriteFailsAsOnAFullDisk) {
  const TrackFormat& f = GetParam();
  const Patched bare = PatchBare();
  const std::string image = Temp() + "/full." + f.extension;
  const std::string wrapped = f.wrap(bare.before, f.media, k2hd, UsedTracks(bare.before, 0));
  hostfiles::WriteFile(image, wrapped);
  const Ran run = Baudlift(image, "/P");
  EXPECT_NE(run.exitCode, 0) << run.output;
  const std::string after = hostfiles::ReadFile(image);
  EXPECT_EQ(after.size(), wrapped.size());
  const std::string volume = f.unwrap(after, k2hd);
  EXPECT_EQ(FileOnVolume(volume, "WINDOWS/SYSTEM/COMM.DRV"),
            std::string(kDriver.begin(), kDriver.end()));
  EXPECT_EQ(FileOnVolume(volume, "WINDOWS/SYSTEM/BAUDLIFT.DRV"), "<missing>");
}

INSTANTIATE_TEST_SUITE_P(Formats, SparseTracks,
                         testing::Values(TrackFormat{"Dim", containerwriters::Dim,
                                                     containerwriters::FromDim, 0x00, 0x100, "dim"},
                                         TrackFormat{"Dcp", containerwriters::Dcp,
                                                     containerwriters::FromDcp, 0x01, 0xA2, "dcp"}),
                         [](const testing::TestParamInfo<TrackFormat>& info) {
                           return std::string(info.param.name);
                         });

// Each format's write-protect flag: the run stops where it stops on a D88
// floppy marked write-protected.
struct Protected {
  const char* name;
  Container container;
  size_t flagAt;
};

void PrintTo(const Protected& p, std::ostream* out) { *out << p.name; }

class WriteProtect : public testing::TestWithParam<Protected> {};

TEST_P(WriteProtect, StopsTheRunAtTheCreateAsAReadOnlyVolumeDoes) {
  const Protected& p = GetParam();
  const std::string bare = Temp() + "/bare.img";
  hostfiles::WriteFile(bare, MakeVolume(k2hdLayout));
  auto protect = [&](const DiskLayout& layout, size_t flagAt) {
    const std::string image =
        Temp() + "/protected-" + layout.name + "." + imagebuilder::Extension(layout);
    std::string error;
    EXPECT_TRUE(imagebuilder::WrapVolume(layout, bare, image, &error)) << error;
    std::string bytes = hostfiles::ReadFile(image);
    bytes[flagAt] = 1;
    hostfiles::WriteFile(image, bytes);
    return image;
  };
  const std::string d88 = protect({"d88", Container::kD88}, 0x1A);
  const std::string image = protect({p.name, p.container}, p.flagAt);
  const std::string bytes = hostfiles::ReadFile(image);
  const Ran expected = Baudlift(d88, "/P");
  EXPECT_NE(expected.output.find("Don't Make"), std::string::npos) << expected.output;
  ExpectSameRun(Baudlift(image, "/P"), expected);
  EXPECT_TRUE(hostfiles::ReadFile(image) == bytes);
}

INSTANTIATE_TEST_SUITE_P(Flags, WriteProtect,
                         testing::Values(Protected{"Nfd0", Container::kNfd0, 0x114},
                                         Protected{"Nfd1", Container::kNfd1, 0x114},
                                         Protected{"Vfd", Container::kVfd, 0x88}),
                         [](const testing::TestParamInfo<Protected>& info) {
                           return std::string(info.param.name);
                         });

// A headerless SCSI disk formatted with 32 sectors a track: the geometry
// in which the partition table's entry starts on the volume's boot sector.
TEST(Hdn, ThirtyTwoSectorsATrackWhereOnlyThatPlacesThePartition) {
  const DiskLayout layout = {"hdn", Container::kHdn, 1024, false, 12};
  const std::string bare = Temp() + "/bare.img";
  hostfiles::WriteFile(bare, MakeVolume(layout));
  const std::string at25 = Temp() + "/disk25.hdn";
  std::string error;
  ASSERT_TRUE(imagebuilder::WrapVolume(layout, bare, at25, &error)) << error;
  // The same disk with cylinders of 32 x 8 sectors: the volume from there.
  const std::string disk = hostfiles::ReadFile(at25);
  const size_t cylinder25 = 25 * 8 * 512;
  const size_t cylinder32 = 32 * 8 * 512;
  std::string moved = disk.substr(0, cylinder25) + std::string(cylinder32 - cylinder25, '\0') +
                      disk.substr(cylinder25);
  moved.resize(disk.size() / cylinder25 * cylinder32, '\0');  // as many cylinders
  const std::string image = Temp() + "/disk32.hdn";
  hostfiles::WriteFile(image, moved);
  ExpectSameRun(Baudlift(image, "/P"), Baudlift(bare, "/P"));
  const std::string after = hostfiles::ReadFile(image);
  const std::string patched = hostfiles::ReadFile(bare);
  EXPECT_EQ(after.compare(cylinder32, patched.size(), patched), 0);
}

}  // namespace
