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

bool Has(const uint8_t* bits, uint32_t c) { return (bits[c / 8] >> (c % 8)) & 1; }
void Set(uint8_t* bits, uint32_t c) {
  bits[c / 8] = static_cast<uint8_t>(bits[c / 8] | (1 << (c % 8)));
}

bool IsDotEntry(const uint8_t* e) { return e[0] == '.'; }

bool IsLive(const uint8_t* e) {
  return e[0] != 0 && e[0] != kDeleted && e[kDirAttr] != kAttrLongName;
}

bool InVolume(uint32_t c) { return c >= 2 && c <= LastCluster(); }

// True when the chain from `cluster` comes back to it.
bool InLoop(uint32_t cluster) {
  uint32_t c = cluster;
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
// cluster it stops, marking it shared. Only a folder's cluster is damage
// here: the folder would be walked, or was, through a file's bytes.
Status ClaimFile(uint32_t first) {
  Volume& v = VolumeInUse();
  for (uint32_t c = first; InVolume(c);) {
    if (Has(v.claimed, c)) {
      if (Has(v.folderCluster, c)) return kChainShared;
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

void AppendName(char* path, uint8_t* used, const uint8_t* e) {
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
  uint8_t pathUsed;
  bool hit;
};

// Names of the folder worked in, for the check that none is there twice:
// 16 bits of the name's hash above the entry's index, sorted.
uint32_t nameKeys[kMaxFolderEntries];

uint32_t NameHash(const uint8_t* name) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < kNameBytes; ++i) h = (h ^ name[i]) * 16777619u;
  return h >> 16;
}

// Shell's sort with Knuth's gaps: no heap, few bytes of code, and fast
// enough for the 65536 entries a folder holds at most.
void SortKeys(uint32_t* keys, uint32_t count) {
  uint32_t gap = 1;
  while (gap < count / 3) gap = 3 * gap + 1;
  for (; gap > 0; gap /= 3) {
    for (uint32_t i = gap; i < count; ++i) {
      const uint32_t key = keys[i];
      uint32_t j = i;
      for (; j >= gap && keys[j - gap] > key; j -= gap) keys[j] = keys[j - gap];
      keys[j] = key;
    }
  }
}

Status CheckNamesOnce(uint32_t folder, uint32_t count) {
  SortKeys(nameKeys, count);
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t j = i + 1; j < count && (nameKeys[j] >> 16) == (nameKeys[i] >> 16); ++j) {
      uint8_t a[kEntryBytes];
      uint8_t b[kEntryBytes];
      bool beyond = false;
      Status s = ReadEntry(folder, nameKeys[i] & 0xFFFF, a, &beyond);
      if (s == kOk) s = ReadEntry(folder, nameKeys[j] & 0xFFFF, b, &beyond);
      if (s != kOk) return s;
      if (SameBytes(a, b, kNameBytes)) return kNameTwice;
    }
  }
  return kOk;
}

}  // namespace

Status FindRoute(const char* path, Route* route) {
  route->depth = 0;
  route->folders[0] = 0;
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
    uint8_t shortName[kNameBytes];
    if (!ToShortName(part, shortName) || route->depth == kMaxDepth) return kPathNotFound;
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
  }
  return kOk;
}

Status WalkVolume(const char* name, FolderHit* hits, uint8_t capacity, uint8_t* count) {
  *count = 0;
  Volume& v = VolumeInUse();
  v.walkedMount = 0;
  uint8_t wanted[kNameBytes];
  const bool looking = name != nullptr && ToShortName(name, wanted);
  FillBytes(v.claimed, 0, sizeof(v.claimed));
  FillBytes(v.shared, 0, sizeof(v.shared));
  FillBytes(v.folderCluster, 0, sizeof(v.folderCluster));
  Level levels[kWalkDepth + 1];
  char path[kPathBytes] = "\\";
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
      path[levels[depth].pathUsed] = 0;
      continue;
    }
    if (!IsLive(e) || IsDotEntry(e) || (e[kDirAttr] & kAttrVolume) != 0) continue;
    const uint32_t first = Le16(e + kDirFirstCluster);
    if ((e[kDirAttr] & kAttrFolder) == 0) {
      if (looking && !level.hit && depth <= kSearchDepth && SameBytes(e, wanted, kNameBytes)) {
        level.hit = true;
        if (*count < capacity) {
          FolderHit& hit = hits[*count];
          CopyBytes(reinterpret_cast<uint8_t*>(hit.path), reinterpret_cast<const uint8_t*>(path),
                    level.pathUsed + 1u);
          hit.route.depth = depth;
          for (uint8_t d = 0; d <= depth; ++d) {
            hit.route.folders[d] = levels[d].folder;
            if (d > 0) hit.ends[d - 1] = levels[d].pathUsed;
          }
        }
        if (*count < 255) ++*count;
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
    if (depth == kWalkDepth) return kFoldersTooDeep;
    uint8_t used = level.pathUsed;
    if (depth < kSearchDepth) AppendName(path, &used, e);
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
  uint32_t names = 0;
  for (uint32_t i = 0;; ++i) {
    uint8_t e[kEntryBytes];
    bool beyond = false;
    Status s = ReadEntry(folder, i, e, &beyond);
    if (s != kOk) return s;
    const bool end = beyond || e[0] == 0;
    if (end || e[0] == kDeleted) {
      if (inLong) return kLongNameOrphan;
      if (end) return CheckNamesOnce(folder, names);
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
    if (names == kMaxFolderEntries || i > 0xFFFF) return kVolumeDamaged;
    nameKeys[names++] = NameHash(e) << 16 | i;
    if (e[kDirAttr] & kAttrFolder) continue;
    const uint32_t size = Le32(e + kDirFileSize);
    s = CheckFile(Le16(e + kDirFirstCluster), size / ClusterBytes() + (size % ClusterBytes() != 0));
    if (s != kOk) return s;
  }
}

}  // namespace fat
