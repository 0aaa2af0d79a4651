// Finding the folder to work in, and the checks made before any write: one
// walk of every folder of the volume, which claims every chain, and the
// checks of the folder worked in against what the walk claimed.
#pragma once

#include <stdint.h>

#include "fat/status.h"

namespace fat {

// How deep folders may nest: DOS's paths of 64 characters reach no deeper.
constexpr uint8_t kMaxDepth = 32;
// The characters of a folder's path that DOS takes, from its first \.
constexpr uint16_t kDosPathChars = 64;
// A path down to kMaxDepth folders of 8.3 names, with its end.
constexpr uint16_t kPathBytes = kMaxDepth * 13 + 2;

// The folders from the root (0) down to a folder.
struct Route {
  uint32_t folders[kMaxDepth + 1];
  uint8_t depth;  // folders[depth] is the folder itself
};

// A folder in DOS syntax (\WINDOWS\SYSTEM or C:\WINDOWS\SYSTEM; the root
// is \ or empty), from the root; `.` and `..` resolved as DOS resolves
// them. kPathNotFound when a part is missing or not a folder, for `..` in
// the root, and for a folder whose path is longer than DOS takes.
Status FindRoute(const char* path, Route* route);

struct FolderHit {
  char path[kPathBytes];     // \WINDOWS\SYSTEM, or \ for the root
  uint16_t ends[kMaxDepth];  // where each name ends: a Shift_JIS name may hold the separator's byte
  Route route;               // the folders to it
};

// Takes each folder the walk finds holding the file looked for, in the
// walk's order; `context` as WalkVolume was given it.
using HitSink = void (*)(const FolderHit& hit, void* context);

// Walks every folder of the mounted volume, each directory cluster once,
// and claims every chain. A chain that loops, anywhere, refuses the volume;
// so does a folder's chain that leaves the volume or is reached from a
// second entry or by a file's chain, and folders nested deeper than
// kMaxDepth. Hands `sink` every folder holding a file `name` (8.3;
// nullptr to look for none), at any depth.
Status WalkVolume(const char* name, HitSink sink, void* context);

// After the walk of the same mount, refuses a damaged folder to work in:
// a chain of one of its files that loops, leaves the volume, is shorter
// than its file or shares a cluster with any other chain of the volume;
// two entries of one 8.3 name; a long-name set without its entry.
Status CheckRoute(const Route& route);

}  // namespace fat
