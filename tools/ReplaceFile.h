#pragma once

// For the std-only build tools: writes a file beside its target and renames it over the target only when
// every byte was written, so a failure keeps an earlier output and leaves no partial file.

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <system_error>

namespace vandrel::tools
{
inline bool replaceFile (const std::filesystem::path& target, const std::function<void (std::ostream&)>& write)
{
    const std::filesystem::path temporary = target.string() + ".part";
    std::error_code error;
    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        write (out);
        out.flush();

        if (! out)
        {
            std::filesystem::remove (temporary, error);
            return false;
        }
    }

    std::filesystem::rename (temporary, target, error);
    if (error)
        std::filesystem::remove (temporary, error);
    return ! error;
}
} // namespace vandrel::tools
