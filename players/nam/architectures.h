#pragma once

// Internal: the model architectures and the helpers their config readers share.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "nam/dsp.h"
#include "nam/kernels.h"

namespace nam
{
// One architecture: how many weights a config needs (throws ModelError on a malformed config)
// and how to build a model from checked data.
struct Architecture
{
    const char* name;
    std::size_t (*weight_count) (const nlohmann::json& config);
    std::unique_ptr<DSP> (*make) (const dspData& data);
};

// A freshly built model, prepared for blocks of up to max_block_size frames and settled.
inline std::unique_ptr<DSP> prepared (std::unique_ptr<DSP> model, int max_block_size)
{
    model->prepare (max_block_size);
    return model;
}

// The explicit table of architectures; lookup returns null for an unknown name.
const Architecture* find_architecture (const std::string& name) noexcept;

std::size_t linear_weight_count (const nlohmann::json& config);
std::unique_ptr<DSP> make_linear (const dspData& data);
std::size_t convnet_weight_count (const nlohmann::json& config);
std::unique_ptr<DSP> make_convnet (const dspData& data);
std::size_t lstm_weight_count (const nlohmann::json& config);
std::unique_ptr<DSP> make_lstm (const dspData& data);
std::size_t wavenet_weight_count (const nlohmann::json& config);
std::unique_ptr<DSP> make_wavenet (const dspData& data);

namespace config
{
    // Size limits that keep a hostile file from asking for absurd amounts of memory.
    inline constexpr int kMaxChannels = 512;
    inline constexpr int kMaxDilation = 1 << 16;
    inline constexpr int kMaxKernel = 64;
    inline constexpr int kMaxLayers = 256;
    inline constexpr int kMaxReceptiveField = 1 << 17;
    inline constexpr long kMaxStateFloats = 64L << 20; // 256 MB of buffers

    const nlohmann::json& member (const nlohmann::json& object, const char* key, const char* where);
    int integer (const nlohmann::json& object, const char* key, int min, int max, const char* where);
    bool boolean (const nlohmann::json& object, const char* key, const char* where);
    double number (const nlohmann::json& object, const char* key, const char* where);
    std::string text (const nlohmann::json& object, const char* key, const char* where);
} // namespace config

// Walks the weight array in file order.
class WeightReader
{
public:
    explicit WeightReader (const std::vector<float>& w) : weights (w) {}
    float next()
    {
        if (pos >= weights.size())
            throw ModelError ("model has too few weights");
        return weights[pos++];
    }
    void expect_end() const
    {
        if (pos != weights.size())
            throw ModelError ("model has " + std::to_string (weights.size() - pos) + " weights too many");
    }

private:
    const std::vector<float>& weights;
    std::size_t pos = 0;
};

// A model's state buffers taken from another instance's (DSP::copy_state_from): each pair is checked
// before any is copied. Buffers: std::vector or Eigen vectors and matrices.
struct StateCopy
{
    template <typename Buffer>
    static bool same (const Buffer& from, const Buffer& to) noexcept
    {
        return from.size() == to.size();
    }
    template <typename Buffer>
    static void take (const Buffer& from, Buffer& to) noexcept
    {
        std::copy_n (from.data(), from.size(), to.data());
    }
};

} // namespace nam

namespace nam
{
// A WaveNet built with dynamic-size Eigen products that settles by running zeros: the plain
// reference the fast build is checked against. Prepared for max_block_size and settled.
std::unique_ptr<DSP> make_wavenet_plain (const dspData& data, int max_block_size = kDefaultMaxBlockSize);
// The fast build on the given instruction set (which the processor must support), prepared for
// max_block_size and settled. make_wavenet picks the fastest one.
std::unique_ptr<DSP> make_wavenet_with (const dspData& data, kernels::SimdPath path, int max_block_size = kDefaultMaxBlockSize);
// A Linear model on the given instruction set (which the processor must support), prepared for
// max_block_size and settled. make_linear picks the fastest one.
std::unique_ptr<DSP> make_linear_with (const dspData& data, kernels::SimdPath path, int max_block_size = kDefaultMaxBlockSize);
// A ConvNet on the given instruction set (which the processor must support), prepared for
// max_block_size and pre-warmed. make_convnet picks the fastest one.
std::unique_ptr<DSP> make_convnet_with (const dspData& data, kernels::SimdPath path, int max_block_size = kDefaultMaxBlockSize);
// An LSTM on the given instruction set (which the processor must support), prepared for
// max_block_size and settled. make_lstm picks the fastest one.
std::unique_ptr<DSP> make_lstm_with (const dspData& data, kernels::SimdPath path, int max_block_size = kDefaultMaxBlockSize);
} // namespace nam
