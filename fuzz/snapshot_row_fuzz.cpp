// Fuzz entry point for the header reader of the snapshot list's rows: any bytes give a description and a
// picture (or none) without reading past them.

#include "players/snapshot/SnapshotFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so that a read past them is caught.
    const std::vector<uint8_t> bytes (data, data + size);
    const auto row = ProfilingPlayer::readSnapshotRowInfo (bytes.data(), bytes.size());
    if (row.picture.isValid() && (row.picture.getWidth() <= 0 || row.picture.getHeight() <= 0))
        __builtin_trap();
    return 0;
}
