// libFuzzer target: any bytes given to the .nam reader are either refused with nam::ModelError or
// give data from which a model builds and runs.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nam/dsp.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* bytes, std::size_t size)
{
    try
    {
        const auto data = nam::parse_dsp_data (std::string_view (reinterpret_cast<const char*> (bytes), size));
        // Keep each input cheap: skip building very large models.
        if (data.weights.size() > 200000)
            return 0;
        auto model = nam::get_dsp (data);
        double x[64] = { 0.5, -0.25, 1.0 };
        model->process (x, x, 64);
        model->finalize_ (64);
    }
    catch (const nam::ModelError&)
    {
    }
    return 0;
}
