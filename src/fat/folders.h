// Finding the folder to work in, and the checks made before any write: one
// walk of every folder of the volume, which claims every chain, and the
// checks of the folder worked in against what the walk claimed.
#pragma once

#include <stdint.h>

#include "fat/status.h"

namespace fat {

constexpr uint8_t kMaxDepth = 6;     // folders below the root a route may have
constexpr uint8_t kSearchDepth = 4;  // how deep the search for a file goes
constexpr uint8_t kWalkDepth = 32;   // how deep folders may nest: DOS's paths reach no deeper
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
  char path[kPathBytes];    // \WINDOWS\SYSTEM, or \ for the root
  uint8_t ends[kMaxDepth];  // where each name ends: a Shift_JIS name may hold the separator's byte
  Route route;              // the folders to it
};

// Walks every folder of the mounted volume, each directory cluster once,
// and claims every chain. A folder's chain that loops, leaves the volume,
// or is reached from a second entry or by a file's chain refuses the
// volume; folders nested deeper than kWalkDepth too. Notes the folders
// down to kSearchDepth levels holding a file `name` (8.3; nullptr for
// none): `count` may exceed `capacity`, only the first `capacity` are kept.
Status WalkVolume(const char* name, FolderHit* hits, uint8_t capacity, uint8_t* count);

// After the walk of the same mount, refuses a damaged folder to work in:
// a chain of one of its files that loops, leaves the volume, is shorter
// than its file or shares a cluster with any other chain of the volume;
// two entries of one 8.3 name; a long-name set without its entry.
Status CheckRoute(const Route& route);

}  // namespace fat
