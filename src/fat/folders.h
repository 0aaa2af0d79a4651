// Finding the folder to work in, and the checks made on it before any
// write: the chains of the folders on its route and of every entry in it,
// and its long-name sets.
#pragma once

#include <stdint.h>

#include "fat/status.h"

namespace fat {

constexpr uint8_t kMaxDepth = 6;          // folders below the root a route may have
constexpr uint8_t kSearchDepth = 4;       // how deep the search for a file goes
constexpr uint16_t kSearchFolders = 512;  // how many folders it looks into at most
constexpr uint8_t kPathBytes = kMaxDepth * 13 + 2;

// The folders from the root (0) down to a folder.
struct Route {
  uint32_t folders[kMaxDepth + 1];
  uint8_t depth;  // folders[depth] is the folder itself
};

// A folder in DOS syntax (\WINDOWS\SYSTEM or C:\WINDOWS\SYSTEM; the root
// is \ or empty), from the root. kPathNotFound when a part is missing or not a folder.
Status FindRoute(const char* path, Route* route);

struct FolderHit {
  char path[kPathBytes];  // \WINDOWS\SYSTEM, or \ for the root
};
// The folders holding a file `name` (8.3), looked for down to kSearchDepth
// levels in at most kSearchFolders folders; `count` may exceed `capacity`,
// only the first `capacity` are kept.
Status FindFoldersHolding(const char* name, FolderHit* hits, uint8_t capacity, uint8_t* count);

// Refuses a damaged route: a chain of one of its folders, or of an entry of
// the last one, that loops, leaves the volume, is shared with another of
// them or is shorter than its file; a folder entry naming a folder of the
// route; a long-name set without its entry in the last folder.
Status CheckRoute(const Route& route);

}  // namespace fat
