#include "fat/folders.h"

#include "fat/bytes.h"
#include "fat/directory.h"
#include "fat/volume.h"

namespace fat {
namespace {

constexpr uint32_t kMaxClusters = 65536;

// Clusters claimed by the chains checked so far.
uint8_t claimed[kMaxClusters / 8];

bool Claimed(uint32_t c) { return (claimed[c / 8] >> (c % 8)) & 1; }
void Claim(uint32_t c) { claimed[c / 8] = static_cast<uint8_t>(claimed[c / 8] | (1 << (c % 8))); }

bool IsDotEntry(const uint8_t* e) { return e[0] == '.'; }

bool IsLive(const uint8_t* e) {
  return e[0] != 0 && e[0] != kDeleted && e[kDirAttr] != kAttrLongName;
}

// True when `cluster` is among the first `steps` clusters of the chain at `first`.
bool EarlierInChain(uint32_t first, uint32_t cluster, uint32_t steps) {
  uint32_t c = first;
  for (uint32_t i = 0; i < steps; ++i) {
    if (c == cluster) return true;
    uint32_t next = 0;
    if (NextCluster(c, &next) != kOk) return false;
    c = next;
  }
  return false;
}

Status CheckChain(uint32_t first, uint32_t neededClusters) {
  if (first == 0) return neededClusters == 0 ? kOk : kChainShort;
  uint32_t c = first;
  uint32_t count = 0;
  for (;;) {
    if (c < 2 || c > LastCluster()) return kChainLeavesVolume;
    if (Claimed(c)) return EarlierInChain(first, c, count) ? kChainLoops : kChainShared;
    Claim(c);
    ++count;
    uint32_t next = 0;
    const Status s = NextCluster(c, &next);
    if (s != kOk) return s;
    if (next == kEndOfChain) break;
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

struct Search {
  uint8_t name[kNameBytes];
  FolderHit* hits;
  uint8_t capacity;
  uint8_t count;
  uint16_t visited;
  uint32_t route[kSearchDepth + 1];
};

Status SearchFolder(Search* search, uint8_t depth, char* path, uint8_t used) {
  if (++search->visited > kSearchFolders) return kOk;
  const uint32_t folder = search->route[depth];
  Entry found;
  Status s = FindEntry(folder, search->name, &found);
  if (s == kOk && (found.bytes[kDirAttr] & kAttrFolder) == 0) {
    if (search->count < search->capacity)
      CopyBytes(reinterpret_cast<uint8_t*>(search->hits[search->count].path),
                reinterpret_cast<const uint8_t*>(path), used + 1u);
    if (search->count < 255) ++search->count;
  } else if (s != kOk && s != kFileNotFound) {
    return s;
  }
  if (depth == kSearchDepth) return kOk;
  for (uint32_t i = 0;; ++i) {
    uint8_t e[kEntryBytes];
    bool beyond = false;
    s = ReadEntry(folder, i, e, &beyond);
    if (s != kOk) return s;
    if (beyond || e[0] == 0) return kOk;
    if (!IsLive(e) || IsDotEntry(e) || (e[kDirAttr] & (kAttrFolder | kAttrVolume)) != kAttrFolder)
      continue;
    const uint32_t child = Le16(e + kDirFirstCluster);
    for (uint8_t d = 0; d <= depth; ++d) {
      if (search->route[d] == child) return kDirectoryLoops;
    }
    if (child < 2 || child > LastCluster()) return kChainLeavesVolume;
    search->route[depth + 1] = child;
    uint8_t childUsed = used;
    AppendName(path, &childUsed, e);
    s = SearchFolder(search, static_cast<uint8_t>(depth + 1), path, childUsed);
    path[used] = 0;
    if (s != kOk) return s;
  }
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
    char part[16];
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
    if (child < 2 || child > LastCluster()) return kChainLeavesVolume;
    route->folders[++route->depth] = child;
  }
  return kOk;
}

Status FindFoldersHolding(const char* name, FolderHit* hits, uint8_t capacity, uint8_t* count) {
  Search search = {};
  if (!ToShortName(name, search.name)) return kFileNotFound;
  search.hits = hits;
  search.capacity = capacity;
  char path[kPathBytes] = "\\";
  const Status s = SearchFolder(&search, 0, path, 1);
  *count = search.count;
  return s;
}

Status CheckRoute(const Route& route) {
  FillBytes(claimed, 0, sizeof(claimed));
  for (uint8_t d = 1; d <= route.depth; ++d) {
    const Status s = CheckChain(route.folders[d], 1);
    if (s != kOk) return s == kChainLoops ? kDirectoryLoops : s;
  }
  const uint32_t folder = route.folders[route.depth];
  bool inLong = false;
  uint8_t sum = 0;
  for (uint32_t i = 0;; ++i) {
    uint8_t e[kEntryBytes];
    bool beyond = false;
    Status s = ReadEntry(folder, i, e, &beyond);
    if (s != kOk) return s;
    const bool end = beyond || e[0] == 0;
    if (end || e[0] == kDeleted) {
      if (inLong) return kLongNameOrphan;
      if (end) return kOk;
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
    const uint32_t first = Le16(e + kDirFirstCluster);
    if (e[kDirAttr] & kAttrFolder) {
      for (uint8_t d = 0; d <= route.depth; ++d) {
        if (route.folders[d] == first) return kDirectoryLoops;
      }
      s = CheckChain(first, 1);
    } else {
      const uint32_t size = Le32(e + kDirFileSize);
      s = CheckChain(first, size / ClusterBytes() + (size % ClusterBytes() != 0));
    }
    if (s != kOk) return s;
  }
}

}  // namespace fat
