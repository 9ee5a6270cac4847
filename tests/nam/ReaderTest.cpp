// The .nam reader: what it keeps, and what it refuses (with a message saying why).

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "nam/dsp.h"

namespace
{
const std::filesystem::path kData = VANDREL_SHARED_DATA_DIR "/nam";

std::string file_text (const std::filesystem::path& p)
{
    std::ifstream in (p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string with (const char* file, const std::function<void (nlohmann::json&)>& edit)
{
    auto j = nlohmann::json::parse (file_text (kData / file));
    edit (j);
    return j.dump();
}

TEST (NamReader, KeepsFileFields)
{
    nam::dspData data;
    nam::read_dsp_data (kData / "lstm.nam", data);
    EXPECT_EQ (data.version, "0.5.4");
    EXPECT_EQ (data.architecture, "LSTM");
    EXPECT_EQ (data.expected_sample_rate, 48000.0);
    EXPECT_EQ (data.weights.size(), 70u);
    EXPECT_EQ (data.config["hidden_size"], 3);
    EXPECT_EQ (data.metadata["name"], "Test LSTM");
    EXPECT_NEAR (data.metadata["loudness"].get<double>(), -37.84, 0.01);
}

TEST (NamReader, AcceptsEveryPatchOfVersion05)
{
    for (const char* v : { "0.5", "0.5.0", "0.5.17" })
        EXPECT_NO_THROW (nam::parse_dsp_data (with ("wavenet.nam", [v] (auto& j) { j["version"] = v; }))) << v;
}

struct Refusal
{
    const char* name;
    std::string text;
    const char* message; // a part of the error message
};

TEST (NamReader, RefusesBadFiles)
{
    const std::string wavenet = file_text (kData / "wavenet.nam");
    const Refusal cases[] = {
        { "later version", file_text (kData / "slimmable_wavenet.nam"), "\"0.7.0\"" },
        { "version 0.6", with ("wavenet.nam", [] (auto& j) { j["version"] = "0.6.0"; }), "\"0.6.0\"" },
        { "version 1.5", with ("wavenet.nam", [] (auto& j) { j["version"] = "1.5.0"; }), "\"1.5.0\"" },
        { "version 0.50", with ("wavenet.nam", [] (auto& j) { j["version"] = "0.50.1"; }), "\"0.50.1\"" },
        { "version number", with ("wavenet.nam", [] (auto& j) { j["version"] = 0.5; }), "\"version\"" },
        { "no version", with ("wavenet.nam", [] (auto& j) { j.erase ("version"); }), "\"version\"" },
        { "one weight missing", with ("wavenet.nam", [] (auto& j) { j["weights"].erase (j["weights"].size() - 1); }), "130 weights but its config needs 131" },
        { "one weight too many", with ("lstm.nam", [] (auto& j) { j["weights"].push_back (0.5); }), "71 weights but its config needs 70" },
        { "weight not a number", with ("lstm.nam", [] (auto& j) { j["weights"][3] = "x"; }), "weight 3" },
        { "unknown architecture", with ("wavenet.nam", [] (auto& j) { j["architecture"] = "CatWaveNet"; }), "CatWaveNet" },
        { "unknown activation", with ("wavenet.nam", [] (auto& j) { j["config"]["layers"][0]["activation"] = "Wobble"; }), "Wobble" },
        { "zero dilation", with ("wavenet.nam", [] (auto& j) { j["config"]["layers"][0]["dilations"][0] = 0; }), "dilation" },
        { "huge channels", with ("wavenet.nam", [] (auto& j) { j["config"]["layers"][0]["channels"] = 1 << 30; }), "out of range" },
        { "arrays do not chain", with ("wavenet.nam", [] (auto& j) { j["config"]["layers"][1]["input_size"] = 4; }), "input_size" },
        { "wavenet head", with ("wavenet.nam", [] (auto& j) { j["config"]["head"] = nlohmann::json::object(); }), "head" },
        { "no config", with ("lstm.nam", [] (auto& j) { j.erase ("config"); }), "\"config\"" },
        { "bad sample rate", with ("lstm.nam", [] (auto& j) { j["sample_rate"] = -48000; }), "sample_rate" },
        { "truncated", wavenet.substr (0, wavenet.size() / 2), "not valid JSON" },
        { "empty", "", "empty" },
        { "not an object", "[1, 2, 3]", "not a JSON object" },
        { "garbage", "\x89PNG\r\n", "not valid JSON" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        try
        {
            nam::parse_dsp_data (c.text);
            ADD_FAILURE() << "accepted";
        }
        catch (const nam::ModelError& e)
        {
            EXPECT_NE (std::string (e.what()).find (c.message), std::string::npos) << e.what();
        }
    }
}

TEST (NamReader, RefusesMissingFileAndHandMadeDataWithWrongWeightCount)
{
    nam::dspData data;
    EXPECT_THROW (nam::get_dsp (kData / "no_such_model.nam", data), nam::ModelError);
    nam::read_dsp_data (kData / "lstm.nam", data);
    data.weights.pop_back();
    EXPECT_THROW (nam::get_dsp (data), nam::ModelError);
}

} // namespace
