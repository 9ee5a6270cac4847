// Fuzz entry point for the header reader of the snapshot list's rows: any bytes give a description and a
// picture (or none) without reading past them.

#include "players/snapshot/SnapshotFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so that a read past them is caught.
    const std::vector<uint8_t> bytes (data, data + size);
    const auto row = ProfilingPlayer::readSnapshotRowInfo (bytes.data(), bytes.size());
    // The picture as a row draws it, decoded under a budget smaller than the largest picture allowed.
    const auto budget = std::make_shared<vandrel::PictureBudget> (std::size_t (64) << 20);
    const auto& picture = row.picture.get (budget);
    if (picture.isValid() && (picture.getWidth() <= 0 || picture.getHeight() <= 0))
        __builtin_trap();
    return 0;
}
