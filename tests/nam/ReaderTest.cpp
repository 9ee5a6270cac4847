// The .nam reader: what it keeps, and what it refuses (with a message saying why).

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "nam/dsp.h"

namespace
{
// The macro has to expand to a string literal, because it is joined to "/nam" by literal
// concatenation before the path is built.
const std::filesystem::path kData = VANDREL_SHARED_DATA_DIR "/nam";

// Copies the stream buffer in binary mode, so line ends and stray bytes reach the parser
// unchanged. A path that cannot be opened gives an empty string, not an error.
std::string file_text (const std::filesystem::path& p)
{
    std::ifstream in (p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Edits the fixture as a JSON tree and dumps it again without spaces. The result is well-formed
// JSON, so cases that need broken syntax splice raw text into it afterwards.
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
    // The count the config calls for: the refusal table below has the same file with 71 weights
    // turned down against a need of 70.
    EXPECT_EQ (data.weights.size(), 70u);
    EXPECT_EQ (data.config["hidden_size"], 3);
    EXPECT_EQ (data.metadata["name"], "Test LSTM");
    EXPECT_NEAR (data.metadata["loudness"].get<double>(), -37.84, 0.01);
}

// lstm.nam with its first weight written as the given JSON text.
std::string lstm_with_first_weight (const std::string& token)
{
    // A tree cannot hold tokens such as 01, NaN or 1e, so a marker number goes in first and its
    // text is replaced. 12345.5 is exact in binary, so it is dumped as those 7 characters. The
    // first match is taken, so the marker must not occur earlier in the file.
    auto text = with ("lstm.nam", [] (auto& j) { j["weights"][0] = 12345.5; });
    const auto at = text.find ("12345.5");
    return text.replace (at, 7, token);
}

// lstm.nam with its metadata written as the given JSON text.
std::string lstm_with_metadata (const std::string& token)
{
    auto text = with ("lstm.nam", [] (auto& j) { j["metadata"] = "@@"; });
    // The 4 characters replaced are the marker with both its quotes, so the token stands as bare
    // JSON and not inside a string.
    return text.replace (text.find ("\"@@\""), 4, token);
}

// The weights go straight from text to float: they must be the floats of the doubles a plain JSON
// reading gives, bit for bit, whether the file is read from disk or from memory.
TEST (NamReader, WeightsMatchAPlainJsonReading)
{
    for (const char* name : { "wavenet_a1_standard.nam", "wavenet.nam", "lstm.nam" })
    {
        SCOPED_TRACE (name);
        const auto text = file_text (kData / name);
        const auto plain = nlohmann::json::parse (text);
        std::vector<float> expected;
        // Rounds twice, from text to double and then to float. A direct rounding from text to
        // float can differ in the last bit when the number lies very close to the midpoint of two
        // floats, so the reader has to reproduce both steps.
        for (const auto& w : plain["weights"])
            expected.push_back (static_cast<float> (w.get<double>()));
        nam::dspData fromFile;
        nam::read_dsp_data (kData / name, fromFile);
        const auto fromText = nam::parse_dsp_data (text);
        // Must stop the test on a mismatch, since the memcmp below reads expected.size() floats
        // from both vectors.
        ASSERT_EQ (fromFile.weights.size(), expected.size());
        EXPECT_EQ (std::memcmp (fromFile.weights.data(), expected.data(), expected.size() * sizeof (float)), 0);
        EXPECT_EQ (fromText.weights, fromFile.weights);
        EXPECT_EQ (fromText.config, fromFile.config);
    }
}

TEST (NamReader, ReadsEveryJsonNumberFormAsAWeight)
{
    // 1e-50 is below the smallest float and has to be accepted as 0, while numbers too large for a
    // float are refused further down. 18446744073709551616 is 2^64, one more than a 64-bit
    // unsigned integer holds, yet exact as a float.
    const std::pair<const char*, float> cases[] = {
        { "7", 7.0f }, { "-0", -0.0f }, { "1E2", 100.0f }, { "2.5e-3", 0.0025f }, { "-1.25E+1", -12.5f },
        { "1e-50", 0.0f }, { "0.1", 0.1f }, { "18446744073709551616", 18446744073709551616.0f },
    };
    for (const auto& [token, value] : cases)
    {
        SCOPED_TRACE (token);
        const auto data = nam::parse_dsp_data (lstm_with_first_weight (token));
        EXPECT_EQ (data.weights[0], value);
        // -0.0f compares equal to 0.0f, so only the sign bit shows that "-0" kept its sign.
        EXPECT_EQ (std::signbit (data.weights[0]), std::signbit (value));
    }
    // The weights may come first, other members may hold "weights" of their own, with any spacing
    // and a byte order mark.
    auto j = nlohmann::json::parse (file_text (kData / "wavenet.nam"));
    const auto weights = j["weights"];
    j.erase ("weights");
    j["metadata"]["weights"] = "not these";
    // The dump without its weights still starts with a brace. substr (1) drops it, so the
    // remaining members continue the object opened by hand, and their own closing brace ends it.
    const auto text = "\xEF\xBB\xBF\r\n{ \"weights\" :\n" + weights.dump (1, '\t') + " ,\t" + j.dump (1, '\t').substr (1);
    const auto data = nam::parse_dsp_data (text);
    EXPECT_EQ (data.weights, nam::parse_dsp_data (file_text (kData / "wavenet.nam")).weights);
    EXPECT_EQ (data.metadata["weights"], "not these");
}

TEST (NamReader, AcceptsEveryPatchOfVersion05)
{
    // "0.50.1" is refused in the table below although it starts with the same characters as "0.5",
    // so the minor version has to be compared as a whole and not as a prefix.
    for (const char* v : { "0.5", "0.5.0", "0.5.17" })
        EXPECT_NO_THROW (nam::parse_dsp_data (with ("wavenet.nam", [v] (auto& j) { j["version"] = v; }))) << v;
}

struct Refusal
{
    const char* name;
    // Owned by the row, because most texts are temporaries built while the table is set up.
    std::string text;
    const char* message; // a part of the error message
};

TEST (NamReader, RefusesBadFiles)
{
    const std::string wavenet = file_text (kData / "wavenet.nam");
    // Each row breaks one thing and names the words its error must contain, so a file refused for
    // another reason still fails. 4e38 is finite as a double but beyond the float maximum of about
    // 3.4e38. The "bad member value" splice leaves [1} between two arrays: opening and closing
    // brackets still balance in number, so a check that only counts depth would let it through.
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
        { "weight an array", with ("lstm.nam", [] (auto& j) { j["weights"][2] = { 1.0 }; }), "weight 2" },
        { "weight null", lstm_with_first_weight ("null"), "weight 0 is not a number" },
        { "weight past double", lstm_with_first_weight ("1e400"), "weight 0 is not finite" },
        { "weight past float", lstm_with_first_weight ("4e38"), "weight 0 is not finite" },
        { "weight with plus", lstm_with_first_weight ("+1"), "not valid JSON" },
        { "weight with leading zero", lstm_with_first_weight ("01"), "not valid JSON" },
        { "weight without integer part", lstm_with_first_weight (".5"), "not valid JSON" },
        { "weight without fraction", lstm_with_first_weight ("1."), "not valid JSON" },
        { "weight without exponent", lstm_with_first_weight ("1e"), "not valid JSON" },
        { "weight NaN", lstm_with_first_weight ("NaN"), "not valid JSON" },
        { "weights missing a comma", lstm_with_first_weight ("1 2"), "not valid JSON" },
        { "weights not an array", with ("lstm.nam", [] (auto& j) { j["weights"] = 1.0; }), "\"weights\" is not an array" },
        { "no weights", with ("lstm.nam", [] (auto& j) { j.erase ("weights"); }), "no \"weights\"" },
        { "bytes after the object", file_text (kData / "lstm.nam") + " {}", "not valid JSON" },
        { "bad member value", lstm_with_first_weight ("1], \"x\": [1}, \"y\": [0"), "not valid JSON" },
        { "unknown architecture", with ("wavenet.nam", [] (auto& j) { j["architecture"] = "CatWaveNet"; }), "CatWaveNet" },
        { "unknown activation", with ("wavenet.nam", [] (auto& j) { j["config"]["layers"][0]["activation"] = "Wobble"; }), "Wobble" },
        { "zero dilation", with ("wavenet.nam", [] (auto& j) { j["config"]["layers"][0]["dilations"][0] = 0; }), "dilation" },
        { "huge channels", with ("wavenet.nam", [] (auto& j) { j["config"]["layers"][0]["channels"] = 1 << 30; }), "out of range" },
        { "arrays do not chain", with ("wavenet.nam", [] (auto& j) { j["config"]["layers"][1]["input_size"] = 4; }), "input_size" },
        { "wavenet head", with ("wavenet.nam", [] (auto& j) { j["config"]["head"] = nlohmann::json::object(); }), "head" },
        { "convnet of gigabytes",
          with ("wavenet.nam",
                [] (auto& j) {
                    // The weights are still those of the WaveNet file and cannot fit this config,
                    // so the expected message also requires the size limit to be reported ahead of
                    // the weight count.
                    j["architecture"] = "ConvNet";
                    // One stored value per channel and dilation step would already make 200 x
                    // 65536 x 512, about 6.7 billion values, from a few hundred numbers of JSON.
                    j["config"] = { { "channels", 512 }, { "dilations", std::vector<int> (200, 65536) }, { "batchnorm", false }, { "activation", "Tanh" } };
                }),
          "too large" },
        { "no config", with ("lstm.nam", [] (auto& j) { j.erase ("config"); }), "\"config\"" },
        { "bad sample rate", with ("lstm.nam", [] (auto& j) { j["sample_rate"] = -48000; }), "sample_rate" },
        { "sample rate below 8 kHz", with ("lstm.nam", [] (auto& j) { j["sample_rate"] = 7999.9; }), "8000 to 384000 Hz" },
        { "sample rate of 10 MHz", with ("lstm.nam", [] (auto& j) { j["sample_rate"] = 1.0e7; }), "8000 to 384000 Hz" },
        { "metadata nested a million deep", lstm_with_metadata (std::string (1000000, '[') + std::string (1000000, ']')),
          "nests deeper than 64" },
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
            // The return value is not needed. Only nam::ModelError is caught, so an exception of
            // the JSON library that escaped the reader would fail the test.
            nam::parse_dsp_data (c.text);
            ADD_FAILURE() << "accepted";
        }
        catch (const nam::ModelError& e)
        {
            EXPECT_NE (std::string (e.what()).find (c.message), std::string::npos) << e.what();
        }
    }
}

// Only a regular file of bounded size is read: a FIFO would block, a directory or device is no model.
TEST (NamReader, ReadsOnlyRegularFilesOfBoundedSize)
{
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("nam_reader_" + std::to_string (::getpid()));
    std::filesystem::create_directories (dir);
    const auto fifo = dir / "pipe.nam";
    // Opening a FIFO for reading waits for a writer, and there is none here. A reader that opened
    // the file before checking its type would hang the test instead of failing it.
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    const auto huge = dir / "huge.nam";
    // The temporary stream closes at the end of the statement, so the byte is on file before the
    // resize. The file then starts like JSON and is wrong only in its size, one byte over the
    // limit.
    std::ofstream (huge).put ('{');
    std::filesystem::resize_file (huge, static_cast<std::uintmax_t> (nam::kMaxModelFileBytes) + 1); // sparse
    const auto empty = dir / "empty.nam";
    std::ofstream { empty };
    // /dev/zero never ends and has no useful size, so it has to be turned down by its type.
    const std::pair<std::filesystem::path, const char*> cases[] = {
        { fifo, "not a regular file" }, { dir, "not a regular file" }, { "/dev/zero", "not a regular file" },
        { huge, "larger than" }, { empty, "empty" }, { dir / "missing.nam", "no such file" },
    };
    for (const auto& [file, message] : cases)
    {
        SCOPED_TRACE (file.string());
        try
        {
            nam::dspData data;
            nam::read_dsp_data (file, data);
            ADD_FAILURE() << "accepted";
        }
        catch (const nam::ModelError& e)
        {
            EXPECT_NE (std::string (e.what()).find (message), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all (dir);
}

TEST (NamReader, RefusesMissingFileAndHandMadeDataWithWrongWeightCount)
{
    nam::dspData data;
    EXPECT_THROW (nam::get_dsp (kData / "no_such_model.nam", data), nam::ModelError);
    nam::read_dsp_data (kData / "lstm.nam", data);
    // Leaves 69 of the 70 weights. The data no longer comes straight from the reader, so get_dsp
    // has to check the count for itself.
    data.weights.pop_back();
    EXPECT_THROW (nam::get_dsp (data), nam::ModelError);
}

} // namespace
