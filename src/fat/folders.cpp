#include "fat/folders.h"

#include "fat/bytes.h"
#include "fat/directory.h"
#include "fat/volume.h"

namespace fat {
namespace {

constexpr uint32_t kMaxFolderEntries = 65536;
// A part of a path, up to 15 characters and its NUL: longer than 8.3, it
// is cut to 8.3 as DOS cuts it.
constexpr uint32_t kPathPartBytes = 16;

// Cluster 10 is bit 2 of byte 1.
bool Has(const uint8_t* bits, uint32_t c) { return (bits[c / 8] >> (c % 8)) & 1; }
void Set(uint8_t* bits, uint32_t c) {
  bits[c / 8] = static_cast<uint8_t>(bits[c / 8] | (1 << (c % 8)));
}

bool IsDotEntry(const uint8_t* e) { return e[0] == '.'; }

bool IsLive(const uint8_t* e) {
  // The attribute is compared whole and not as a mask, because a long-name entry is marked by a
  // combination of bits that other entries carry singly.
  return e[0] != 0 && e[0] != kDeleted && e[kDirAttr] != kAttrLongName;
}

bool InVolume(uint32_t c) { return c >= 2 && c <= LastCluster(); }

// True when the chain from `cluster` comes back to it.
bool InLoop(uint32_t cluster) {
  uint32_t c = cluster;
  // The bound ends the search when the chain runs into a loop that `cluster` is not part of: with
  // 5 to 6 to 7 to 6, cluster 6 is in the loop and 5 is not.
  for (uint32_t i = 0; i <= LastCluster(); ++i) {
    uint32_t next = 0;
    if (NextCluster(c, &next) != kOk || !InVolume(next)) return false;
    if (next == cluster) return true;
    c = next;
  }
  return false;
}

Status ClaimFolder(uint32_t first) {
  Volume& v = VolumeInUse();
  for (uint32_t c = first;;) {
    if (!InVolume(c)) return kChainLeavesVolume;
    if (Has(v.claimed, c)) {
      if (InLoop(c)) return kDirectoryLoops;
      return Has(v.folderCluster, c) ? kFolderShared : kChainShared;
    }
    Set(v.claimed, c);
    Set(v.folderCluster, c);
    uint32_t next = 0;
    const Status s = NextCluster(c, &next);
    if (s != kOk) return s;
    if (next == kEndOfChain) return kOk;
    c = next;
  }
}

// A file's chain is claimed as far as it goes; where it meets a claimed
// cluster it stops, marking it shared. A folder's cluster is damage here:
// the folder would be walked, or was, through a file's bytes; and so is a
// chain that comes back to itself, which DOS would follow for ever.
Status ClaimFile(uint32_t first) {
  Volume& v = VolumeInUse();
  for (uint32_t c = first; InVolume(c);) {
    if (Has(v.claimed, c)) {
      if (Has(v.folderCluster, c)) return kChainShared;
      if (InLoop(c)) return kChainLoops;
      Set(v.shared, c);
      return kOk;
    }
    Set(v.claimed, c);
    uint32_t next = 0;
    const Status s = NextCluster(c, &next);
    if (s != kOk) return s;
    c = next;
  }
  return kOk;
}

// A file of the folder worked in: its chain whole and its own.
Status CheckFile(uint32_t first, uint32_t neededClusters) {
  Volume& v = VolumeInUse();
  if (first == 0) return neededClusters == 0 ? kOk : kChainShort;
  uint32_t c = first;
  uint32_t count = 0;
  for (;;) {
    if (!InVolume(c)) return kChainLeavesVolume;
    if (Has(v.shared, c) || Has(v.folderCluster, c) || !Has(v.claimed, c)) {
      return InLoop(c) ? kChainLoops : kChainShared;
    }
    ++count;
    uint32_t next = 0;
    const Status s = NextCluster(c, &next);
    if (s != kOk) return s;
    if (next == kEndOfChain) break;
    if (count > LastCluster()) return kChainLoops;
    c = next;
  }
  return count < neededClusters ? kChainShort : kOk;
}

void AppendName(char* path, uint16_t* used, const uint8_t* e) {
  if (*used > 1 || path[0] != '\\') path[(*used)++] = '\\';
  for (uint32_t i = 0; i < kBaseBytes && e[i] != ' '; ++i)
    path[(*used)++] = static_cast<char>(e[i]);
  if (e[kBaseBytes] != ' ') path[(*used)++] = '.';
  for (uint32_t i = kBaseBytes; i < kNameBytes && e[i] != ' '; ++i)
    path[(*used)++] = static_cast<char>(e[i]);
  path[*used] = 0;
}

struct Level {
  uint32_t folder;
  uint32_t next;  // the entry to read next
  uint16_t pathUsed;
  bool hit;
};

// The characters of an 8.3 name as DOS shows it: base, then a dot and the
// extension when there is one.
uint16_t ShownLength(const uint8_t* shortName) {
  uint16_t n = 0;
  for (uint32_t i = 0; i < kNameBytes; ++i) n += shortName[i] != ' ';
  return shortName[kBaseBytes] != ' ' ? n + 1 : n;
}

// Names of the folder worked in, for the check that none is there twice:
// an open-addressing table sized to the folder, each used slot the entry's
// index plus one below the upper bits of its name's hash, so that only a
// name of the same 32-bit hash is read again to compare.
constexpr uint32_t kNameSlots = 2 * kMaxFolderEntries;
constexpr uint32_t kIndexBits = 17;
static_assert(kMaxFolderEntries < (1u << kIndexBits), "an index plus one fits below the hash");
struct NameTable {
  uint32_t slots[kNameSlots];
  uint32_t mask;  // the slots in use, less one: a power of two
};
NameTable names = {};

uint32_t NameHash(const uint8_t* name) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < kNameBytes; ++i) h = (h ^ name[i]) * 16777619u;
  return h;
}

// Empties the table, in twice as many slots as `folder` has entries.
Status ClearNames(uint32_t folder) {
  uint32_t entries = RootEntries();
  if (folder != 0) {
    entries = 0;
    for (uint32_t c = folder; entries < kMaxFolderEntries;) {
      entries += ClusterBytes() / kEntryBytes;
      uint32_t next = 0;
      const Status s = NextCluster(c, &next);
      if (s != kOk) return s;
      if (!InVolume(next)) break;
      c = next;
    }
  }
  uint32_t size = 16;
  while (size < 2 * entries && size < kNameSlots) size *= 2;
  names.mask = size - 1;
  for (uint32_t i = 0; i < size; ++i) names.slots[i] = 0;
  return kOk;
}

// Takes the name of entry `index`, `e`; `twice` when the table has it.
Status TakeName(uint32_t folder, uint32_t index, const uint8_t* e, bool* twice) {
  const uint32_t hash = NameHash(e);
  const uint32_t tag = hash >> kIndexBits;
  for (uint32_t at = hash & names.mask;; at = (at + 1) & names.mask) {
    const uint32_t slot = names.slots[at];
    if (slot == 0) {
      names.slots[at] = tag << kIndexBits | (index + 1);
      return kOk;
    }
    if (slot >> kIndexBits != tag) continue;
    uint8_t other[kEntryBytes];
    bool beyond = false;
    const Status s = ReadEntry(folder, (slot & ((1u << kIndexBits) - 1)) - 1, other, &beyond);
    if (s != kOk) return s;
    if (SameBytes(other, e, kNameBytes)) {
      *twice = true;
      return kOk;
    }
  }
}

}  // namespace

Status FindRoute(const char* path, Route* route) {
  route->depth = 0;
  route->folders[0] = 0;
  // The length of the path resolved so far at each depth, from its first \.
  uint16_t shown[kMaxDepth + 1] = {1};
  // A drive letter names the volume the image holds.
  if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':')
    path += 2;
  while (*path != 0) {
    if (*path == '\\' || *path == '/') {
      ++path;
      continue;
    }
    char part[kPathPartBytes];
    uint8_t n = 0;
    while (*path != 0 && *path != '\\' && *path != '/') {
      if (n + 1u >= sizeof(part)) return kPathNotFound;
      part[n++] = *path++;
    }
    part[n] = 0;
    if (part[0] == '.' && part[1] == 0) continue;
    if (part[0] == '.' && part[1] == '.' && part[2] == 0) {
      if (route->depth == 0) return kPathNotFound;
      --route->depth;
      continue;
    }
    uint8_t shortName[kNameBytes];
    if (!ToShortName(part, shortName) || route->depth == kMaxDepth) return kPathNotFound;
    const uint16_t length = shown[route->depth] + (route->depth > 0) + ShownLength(shortName);
    if (length > kDosPathChars) return kPathNotFound;
    Entry found;
    const Status s = FindEntry(route->folders[route->depth], shortName, &found);
    if (s == kFileNotFound || (s == kOk && (found.bytes[kDirAttr] & kAttrFolder) == 0))
      return kPathNotFound;
    if (s != kOk) return s;
    const uint32_t child = EntryCluster(found);
    for (uint8_t d = 0; d <= route->depth; ++d) {
      if (route->folders[d] == child) return kDirectoryLoops;
    }
    if (!InVolume(child)) return kChainLeavesVolume;
    route->folders[++route->depth] = child;
    shown[route->depth] = length;
  }
  return kOk;
}

Status WalkVolume(const char* name, HitSink sink, void* context) {
  Volume& v = VolumeInUse();
  v.walkedMount = 0;
  uint8_t wanted[kNameBytes];
  const bool looking = name != nullptr && ToShortName(name, wanted);
  FillBytes(v.claimed, 0, sizeof(v.claimed));
  FillBytes(v.shared, 0, sizeof(v.shared));
  FillBytes(v.folderCluster, 0, sizeof(v.folderCluster));
  Level levels[kMaxDepth + 1];
  FolderHit hit;
  hit.path[0] = '\\';
  hit.path[1] = 0;
  uint8_t depth = 0;
  levels[0] = {0, 0, 1, false};
  for (;;) {
    Level& level = levels[depth];
    uint8_t e[kEntryBytes];
    bool beyond = false;
    Status s = ReadEntry(level.folder, level.next++, e, &beyond);
    if (s != kOk) return s;
    if (beyond || e[0] == 0) {
      if (depth == 0) break;
      --depth;
      hit.path[levels[depth].pathUsed] = 0;
      continue;
    }
    if (!IsLive(e) || IsDotEntry(e) || (e[kDirAttr] & kAttrVolume) != 0) continue;
    const uint32_t first = Le16(e + kDirFirstCluster);
    if ((e[kDirAttr] & kAttrFolder) == 0) {
      if (looking && !level.hit && SameBytes(e, wanted, kNameBytes)) {
        level.hit = true;
        hit.route.depth = depth;
        for (uint8_t d = 0; d <= depth; ++d) {
          hit.route.folders[d] = levels[d].folder;
          if (d > 0) hit.ends[d - 1] = levels[d].pathUsed;
        }
        sink(hit, context);
      }
      s = ClaimFile(first);
      if (s != kOk) return s;
      continue;
    }
    for (uint8_t d = 0; d <= depth; ++d) {
      if (levels[d].folder == first) return kDirectoryLoops;
    }
    s = ClaimFolder(first);
    if (s != kOk) return s;
    if (depth == kMaxDepth) return kFoldersTooDeep;
    uint16_t used = level.pathUsed;
    AppendName(hit.path, &used, e);
    levels[++depth] = {first, 0, used, false};
  }
  v.walkedMount = MountNumber();
  return kOk;
}

Status CheckRoute(const Route& route) {
  if (VolumeInUse().walkedMount != MountNumber()) return kVolumeDamaged;
  const uint32_t folder = route.folders[route.depth];
  bool inLong = false;
  uint8_t sum = 0;
  uint32_t count = 0;
  // A name there twice is told only when the folder has no other damage.
  bool twice = false;
  Status s = ClearNames(folder);
  if (s != kOk) return s;
  for (uint32_t i = 0;; ++i) {
    uint8_t e[kEntryBytes];
    bool beyond = false;
    s = ReadEntry(folder, i, e, &beyond);
    if (s != kOk) return s;
    const bool end = beyond || e[0] == 0;
    if (end || e[0] == kDeleted) {
      if (inLong) return kLongNameOrphan;
      if (end) return twice ? kNameTwice : kOk;
      continue;
    }
    if (e[kDirAttr] == kAttrLongName) {
      if (inLong && (e[0] & kLongNameLast) != 0) return kLongNameOrphan;
      if (inLong && e[kLongNameChecksum] != sum) return kLongNameOrphan;
      inLong = true;
      sum = e[kLongNameChecksum];
      continue;
    }
    if (inLong) {
      if (LongNameSum(e) != sum) return kLongNameOrphan;
      inLong = false;
    }
    if (IsDotEntry(e) || (e[kDirAttr] & kAttrVolume) != 0) continue;
    if (count++ == kMaxFolderEntries || i >= kMaxFolderEntries) return kVolumeDamaged;
    if (!twice) s = TakeName(folder, i, e, &twice);
    if (s != kOk) return s;
    if (e[kDirAttr] & kAttrFolder) continue;
    const uint32_t size = Le32(e + kDirFileSize);
    s = CheckFile(Le16(e + kDirFirstCluster), size / ClusterBytes() + (size % ClusterBytes() != 0));
    if (s != kOk) return s;
  }
}

}  // namespace fat
