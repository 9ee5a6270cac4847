#pragma once

// Neural amp model runtime: reads .nam files (config version 0.5.x) and runs Linear, ConvNet,
// LSTM and WaveNet models on float32 Eigen maths. No JUCE, no GUI.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace nam
{
// Every refusal of a model file or config: unreadable file, malformed JSON, unsupported version or
// architecture, bad config, wrong weight count. The message says which and why.
class ModelError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The contents of a .nam file, checked against its config.
struct dspData
{
    std::string version;
    std::string architecture;
    nlohmann::json config;
    nlohmann::json metadata; // null when the file has none
    std::vector<float> weights;
    double expected_sample_rate = -1.0; // Hz; -1 when the file gives no "sample_rate" (48 kHz is meant)
};

inline constexpr int kDefaultMaxBlockSize = 1024;
inline constexpr long long kMaxModelFileBytes = 64LL << 20;
// Rates a model file may give (Hz); others are refused, since the resampler sizes its buffers from them.
inline constexpr double kMinModelSampleRate = 8000.0;
inline constexpr double kMaxModelSampleRate = 384000.0;
inline constexpr double kDefaultSampleRate = 48000.0;

// The rate a model runs at: its file's rate, or 48 kHz when the file gives none.
double model_sample_rate (const dspData& data) noexcept;

class DSP
{
public:
    virtual ~DSP() = default;
    DSP (const DSP&) = delete;
    DSP& operator= (const DSP&) = delete;

    // [audio thread] Runs num_frames samples. input and output may be the same buffer. Blocks longer
    // than the prepared maximum run in pieces. A sample that is not finite as a float reaches the
    // model as 0 (one NaN would stay in a recurrent model's state for good). No allocation, lock or I/O.
    void process (const double* input, double* output, int num_frames) noexcept;

    // [audio thread] Called after every process(). process() already advances all state, so there is
    // nothing left to do; kept so that callers follow one protocol for every model.
    virtual void finalize_ (int num_frames) noexcept;

    // [message thread] Sizes every buffer for blocks of up to max_block_size frames, then reset().
    void prepare (int max_block_size);
    // [message thread] Clears the state and runs the pre-warm, so that the next output is that of a
    // settled model. No allocation.
    void reset() noexcept;

    // [audio thread] Takes the state of another instance of the same model, prepared for the same block:
    // from then on the two play the same for the same input. Returns false and changes nothing when the
    // other is another model or was prepared otherwise. No allocation.
    bool copy_state_from (const DSP& other) noexcept;

    int max_block_size() const noexcept { return maxBlock; }

    // Zero samples the pre-warm runs through the model (rounded up to whole blocks of 64).
    virtual long prewarm_samples() const noexcept = 0;

    // Hz; -1 when the file gives none.
    double GetExpectedSampleRate() const noexcept { return expectedSampleRate; }

    // Output loudness in dB that the file's metadata states, if any.
    bool HasLoudness() const noexcept { return hasLoudness; }
    double GetLoudness() const noexcept { return loudness; }
    void SetLoudness (double dB) noexcept;

protected:
    explicit DSP (double expectedRate) : expectedSampleRate (expectedRate) {}

    virtual void resize_ (int max_block_size) = 0;
    virtual void clear_state_() noexcept = 0;
    // other has this one's dynamic type and block size. Copies nothing and returns false when its
    // buffers are shaped otherwise.
    virtual bool copy_state_ (const DSP& other) noexcept = 0;
    // num_frames <= max_block_size(); input and output never alias. input stays readable up to
    // num_frames rounded up to a multiple of 16 (the frames past num_frames hold no signal).
    virtual void process_ (const float* input, float* output, int num_frames) noexcept = 0;
    // Settles the cleared model on silence: by default prewarm_samples() zeros in blocks of 64.
    // zeros and out hold max_block_size() frames (rounded up as for process_).
    virtual void prewarm_ (float* zeros, float* out) noexcept;

private:
    std::vector<float> inScratch, outScratch;
    int maxBlock = 0;
    double expectedSampleRate;
    bool hasLoudness = false;
    double loudness = 0.0;
};

// Parses the text of a .nam file and checks it: version 0.5.x, a known architecture, a config of
// the right shape and a weight count that matches it. Throws ModelError.
dspData parse_dsp_data (std::string_view text);

// Reads and checks a .nam file (a regular file of at most kMaxModelFileBytes, read through the
// bounded reader). Throws ModelError.
void read_dsp_data (const std::filesystem::path& file, dspData& data);

// Reads a .nam file into data and builds its model, prepared for blocks of up to max_block_size
// frames and pre-warmed. Throws ModelError.
std::unique_ptr<DSP> get_dsp (const std::filesystem::path& file, dspData& data, int max_block_size = kDefaultMaxBlockSize);

// Builds a ready model (prepared for blocks of up to max_block_size frames and pre-warmed). Throws ModelError.
std::unique_ptr<DSP> get_dsp (const dspData& data, int max_block_size = kDefaultMaxBlockSize);

// Number of weights a config needs; throws ModelError when the config is malformed.
std::size_t expected_weight_count (const std::string& architecture, const nlohmann::json& config);

} // namespace nam
