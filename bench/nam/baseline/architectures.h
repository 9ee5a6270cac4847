#pragma once

// Internal: the model architectures and the helpers their config readers share.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "baseline/dsp.h"

namespace nam_baseline
{
// One architecture: how many weights a config needs (throws ModelError on a malformed config)
// and how to build a model from checked data.
struct Architecture
{
    const char* name;
    std::size_t (*weight_count) (const nlohmann::json& config);
    std::unique_ptr<DSP> (*make) (const dspData& data);
};

// The explicit table of architectures; lookup returns null for an unknown name.
const Architecture* find_architecture (const std::string& name) noexcept;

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

} // namespace nam_baseline

