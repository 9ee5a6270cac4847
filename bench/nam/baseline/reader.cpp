/*
 * Turns a model file's JSON text into a dspData whose version, architecture, config and weights
 * have been checked, and builds a DSP from it. The text goes through parse_dsp_data, which reports
 * what it rejects as a ModelError; get_dsp then looks the architecture up in a small table and
 * calls its factory. The same table supplies the weight count for a config, and both the parser
 * and get_dsp compare it with the weights at hand. The config helpers fetch a typed JSON member or
 * throw with its name and place.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "baseline/architectures.h"

namespace nam_baseline
{
namespace
{
    constexpr std::array<Architecture, 3> kArchitectures { {
        { "ConvNet", convnet_weight_count, make_convnet },
        { "LSTM", lstm_weight_count, make_lstm },
        { "WaveNet", wavenet_weight_count, make_wavenet },
    } };

    // Accepts "0.5" and "0.5.<patch>" only.
    void check_version (const std::string& version)
    {
        // from_chars leaves its target alone on failure, so a missing major or minor part stays -1
        // while a missing patch stays 0.
        int parts[3] = { -1, -1, 0 };
        const char* p = version.data();
        const char* end = p + version.size();
        int count = 0;
        while (p < end && count < 3)
        {
            const auto [next, ec] = std::from_chars (p, end, parts[count]);
            if (ec != std::errc() || parts[count] < 0)
                break;
            ++count;
            p = next;
            if (p == end || *p != '.')
                break;
            ++p;
        }
        const bool wellFormed = p == end && count >= 2 && version.back() != '.';
        if (! wellFormed || parts[0] != 0 || parts[1] != 5)
            throw ModelError ("unsupported model version \"" + version + "\": only config version 0.5.x is supported");
    }
} // namespace

// The comparison is exact, so "wavenet" is not found. The result points into the static table:
// callers do not free it, and null means an unknown name.
const Architecture* find_architecture (const std::string& name) noexcept
{
    for (const auto& a : kArchitectures)
        if (name == a.name)
            return &a;
    return nullptr;
}

namespace config
{
    // The returned reference points into object, so it is valid only while object lives unchanged.
    const nlohmann::json& member (const nlohmann::json& object, const char* key, const char* where)
    {
        if (! object.is_object())
            throw ModelError (std::string (where) + " is not a JSON object");
        const auto it = object.find (key);
        if (it == object.end())
            throw ModelError (std::string (where) + " has no \"" + key + "\"");
        return *it;
    }

    // min and max are themselves allowed. A value written as 5.0 is stored as a floating-point
    // number and is refused.
    int integer (const nlohmann::json& object, const char* key, int min, int max, const char* where)
    {
        const auto& v = member (object, key, where);
        if (! v.is_number_integer())
            throw ModelError (std::string (where) + " \"" + key + "\" is not an integer");
        // Read as long long before the range check, so 4294967297 is reported as out of range and
        // not wrapped to 1 by an int.
        const auto i = v.get<long long>();
        if (i < min || i > max)
            throw ModelError (std::string (where) + " \"" + key + "\" = " + std::to_string (i) + " is out of range ["
                              + std::to_string (min) + ", " + std::to_string (max) + "]");
        return static_cast<int> (i);
    }

    bool boolean (const nlohmann::json& object, const char* key, const char* where)
    {
        const auto& v = member (object, key, where);
        if (! v.is_boolean())
            throw ModelError (std::string (where) + " \"" + key + "\" is not true or false");
        return v.get<bool>();
    }

    double number (const nlohmann::json& object, const char* key, const char* where)
    {
        const auto& v = member (object, key, where);
        if (! v.is_number() || ! std::isfinite (v.get<double>()))
            throw ModelError (std::string (where) + " \"" + key + "\" is not a finite number");
        return v.get<double>();
    }

    std::string text (const nlohmann::json& object, const char* key, const char* where)
    {
        const auto& v = member (object, key, where);
        if (! v.is_string())
            throw ModelError (std::string (where) + " \"" + key + "\" is not a string");
        return v.get<std::string>();
    }
} // namespace config

std::size_t expected_weight_count (const std::string& architecture, const nlohmann::json& cfg)
{
    const auto* arch = find_architecture (architecture);
    if (arch == nullptr)
        throw ModelError ("unknown model architecture \"" + architecture + "\"");
    return arch->weight_count (cfg);
}

dspData parse_dsp_data (std::string_view text)
{
    if (text.empty())
        throw ModelError ("model file is empty");

    nlohmann::json root;
    try
    {
        root = nlohmann::json::parse (text.begin(), text.end());
    }
    catch (const nlohmann::json::exception& e)
    {
        throw ModelError (std::string ("model file is not valid JSON: ") + e.what());
    }
    if (! root.is_object())
        throw ModelError ("model file is not a JSON object");

    dspData data;
    data.version = config::text (root, "version", "model file");
    check_version (data.version);
    data.architecture = config::text (root, "architecture", "model file");
    if (find_architecture (data.architecture) == nullptr)
        throw ModelError ("unknown model architecture \"" + data.architecture + "\"");

    data.config = config::member (root, "config", "model file");
    if (! data.config.is_object())
        throw ModelError ("model \"config\" is not a JSON object");
    // Counting needs a config the architecture accepts, so for a WaveNet this call also runs every
    // check in read_config before a weight is read.
    const std::size_t needed = expected_weight_count (data.architecture, data.config);

    const auto& weights = config::member (root, "weights", "model file");
    if (! weights.is_array())
        throw ModelError ("model \"weights\" is not an array");
    if (weights.size() != needed)
        throw ModelError ("model has " + std::to_string (weights.size()) + " weights but its config needs "
                          + std::to_string (needed));
    data.weights.reserve (needed);
    for (const auto& w : weights)
    {
        // Nothing has been pushed for w yet, so the size is its zero-based index: a bad third
        // weight is reported as weight 2.
        if (! w.is_number())
            throw ModelError ("model weight " + std::to_string (data.weights.size()) + " is not a number");
        const double v = w.get<double>();
        if (! std::isfinite (v))
            throw ModelError ("model weight " + std::to_string (data.weights.size()) + " is not finite");
        data.weights.push_back (static_cast<float> (v));
    }

    // An absent or null rate leaves the default of dspData in place; a rate above 1.0e7 gets the
    // same message as a negative one.
    if (const auto it = root.find ("sample_rate"); it != root.end() && ! it->is_null())
    {
        if (! it->is_number() || ! std::isfinite (it->get<double>()) || it->get<double>() <= 0.0 || it->get<double>() > 1.0e7)
            throw ModelError ("model \"sample_rate\" is not a positive number");
        data.expected_sample_rate = it->get<double>();
    }

    if (const auto it = root.find ("metadata"); it != root.end() && ! it->is_null())
    {
        if (! it->is_object())
            throw ModelError ("model \"metadata\" is not a JSON object");
        data.metadata = *it;
    }
    return data;
}

// data is assigned only after parsing has succeeded, so a ModelError leaves the caller's data as
// it was.
void read_dsp_data (const std::filesystem::path& file, dspData& data)
{
    std::ifstream in (file, std::ios::binary);
    if (! in)
        throw ModelError ("cannot open model file " + file.string());
    std::ostringstream text;
    // An empty file sets the failure flag on text, not on in, and is then reported by
    // parse_dsp_data as empty.
    text << in.rdbuf();
    if (in.bad())
        throw ModelError ("cannot read model file " + file.string());
    data = parse_dsp_data (text.str());
}

std::unique_ptr<DSP> get_dsp (const std::filesystem::path& file, dspData& data)
{
    read_dsp_data (file, data);
    return get_dsp (data);
}

std::unique_ptr<DSP> get_dsp (const dspData& data)
{
    const auto* arch = find_architecture (data.architecture);
    if (arch == nullptr)
        throw ModelError ("unknown model architecture \"" + data.architecture + "\"");
    // Data built by hand has not been through the reader's checks.
    const std::size_t needed = arch->weight_count (data.config);
    if (data.weights.size() != needed)
        throw ModelError ("model has " + std::to_string (data.weights.size()) + " weights but its config needs "
                          + std::to_string (needed));

    auto model = arch->make (data);
    if (data.metadata.is_object())
        if (const auto it = data.metadata.find ("loudness"); it != data.metadata.end() && it->is_number())
            model->SetLoudness (it->get<double>());
    // A newly built WaveNet has no buffers until it is resized, so the model is prepared before
    // the caller gets it.
    model->prepare (kDefaultMaxBlockSize);
    return model;
}

} // namespace nam_baseline
