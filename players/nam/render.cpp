/*
 * Runs a mono signal through a model block by block and returns it lined up with the input.
 * render_file loads the model and the WAV, rejects anything but one channel, and hands the samples
 * to render. The result is written at the input file's rate.
 */
#include "nam/render.h"

#include <algorithm>
#include <cmath>

#include "nam/resampling_container.h"
#include "nam/wav.h"

namespace nam
{
std::vector<float> render (DSP& model, double modelRate, const std::vector<float>& input, double inputRate, int blockSize)
{
    blockSize = std::max (1, blockSize);
    ResamplingContainer<double, 1> resampler (modelRate);
    resampler.Reset (inputRate, blockSize);
    // GetLatency returns 0 until Reset has run. At 44100 Hz with a 48000 Hz model it gives 12 + 15
    // * 44100 / 48000 = 25.78, taken as 26.
    const auto latency = static_cast<std::size_t> (std::lround (resampler.GetLatency()));

    std::vector<double> in (input.begin(), input.end());
    // The added zeros push the last input samples out through the delay; without them, dropping
    // the first latency samples would cut off the tail.
    in.resize (input.size() + latency, 0.0);
    std::vector<double> out (in.size(), 0.0);
    for (std::size_t pos = 0; pos < in.size(); pos += static_cast<std::size_t> (blockSize))
    {
        const int n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (blockSize), in.size() - pos));
        double* ip = in.data() + pos;
        double* op = out.data() + pos;
        // frames counts model-rate frames, so it can differ from n.
        resampler.ProcessBlock (&ip, &op, n, [&model] (double** x, double** y, int frames) {
            model.process (x[0], y[0], frames);
            model.finalize_ (frames);
        });
    }
    return { out.begin() + static_cast<long> (latency), out.end() };
}

void render_file (const std::filesystem::path& modelFile, const std::filesystem::path& inputFile,
                  const std::filesystem::path& outputFile, int blockSize)
{
    dspData data;
    auto model = get_dsp (modelFile, data);
    const WavData in = read_wav (inputFile);
    if (in.channels != 1)
        throw WavError (inputFile.string() + " has " + std::to_string (in.channels) + " channels; a mono file is needed");
    WavData out;
    out.channels = 1;
    out.sample_rate = in.sample_rate;
    out.samples = render (*model, model_sample_rate (data), in.samples, in.sample_rate, blockSize);
    write_wav (outputFile, out);
}

} // namespace nam
