#pragma once

#include <cstddef>

namespace vandrel::resources
{
// One file compiled into the binary.
struct EmbeddedFile
{
    const char* fileName;
    const unsigned char* data;
    std::size_t size;
};
} // namespace vandrel::resources
