// Disk-space check, identification by size and loading of COMM.DRV.
#pragma once

#include <stdint.h>

#include "driverfile/bound_file.h"

namespace driverfile {

constexpr int64_t MinFreeSpace = 22000;

void CheckDiskSpace();
uint64_t MeasureFileSize(const char* name);
bool OpenDriverFile(BoundFile* file, const char* name);
void IdentifyDriver();
void LoadDriverImage();

}  // namespace driverfile
