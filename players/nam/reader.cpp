/*
 * Turns the bytes of a .nam file into checked dspData, and that data into a DSP ready to run. A
 * file is read whole, then ModelText walks it through one shared Bytes cursor, collecting weights
 * as floats and the other top-level values as JSON, and checked tests them and moves them into
 * dspData. get_dsp repeats the weight checks, builds the model through the architecture table,
 * prepares it and runs a test signal. The config helpers are shared with the architectures, whose
 * weight counts depend on them. Input that fails a check ends in a thrown ModelError whose text
 * names the cause.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "dsp/FileAccess.h"
#include "nam/architectures.h"

namespace nam
{
namespace
{
    // Counts brackets inside one top-level value, so the file's own outer brace is not included:
    // 64 open levels pass and the 65th is refused.
    constexpr int kMaxNesting = 64;

    // A row ties a name to the count of weights its config needs and to its factory. The two must
    // agree, since the count is checked before the factory reads the weights. Names match exactly,
    // case included.
    constexpr std::array<Architecture, 4> kArchitectures { {
        { "Linear", linear_weight_count, make_linear },
        { "ConvNet", convnet_weight_count, make_convnet },
        { "LSTM", lstm_weight_count, make_lstm },
        { "WaveNet", wavenet_weight_count, make_wavenet },
    } };

    // A model whose output on a short sine at half scale is not finite, or beyond +/-1000 (+60 dBFS, the rig's
    // limit for any sample), would silence or blast whatever follows it: refused. The model is settled again
    // afterwards, as prepare leaves it.
    void check_test_signal (DSP& model)
    {
        // At 441 Hz and 48000 samples a second a period is about 108.8 samples, so 512 samples
        // hold about 4.7 periods. The sine is the same whatever rate the model expects.
        constexpr int length = 512;
        std::array<double, length> signal {};
        for (int i = 0; i < length; ++i)
            signal[(size_t) i] = 0.5 * std::sin (2.0 * 3.141592653589793 * 441.0 * i / 48000.0);
        // Input and output are the same array, so the loop below sees the model's output, not the
        // sine.
        model.process (signal.data(), signal.data(), length);
        model.finalize_ (length);
        // The test is negated because a NaN fails every comparison: written as y > 1000 it would
        // let a NaN through.
        for (const double y : signal)
            if (! (std::abs (y) <= 1000.0))
                throw ModelError ("model output on a test signal is not finite or lies beyond +/-1000");
        model.reset();
    }

    // Accepts "0.5" and "0.5.<patch>" only.
    void check_version (const std::string& version)
    {
        // Major, minor and patch. The patch starts at 0 because it may be left out; the other two
        // must be read, which the count test below ensures.
        int parts[3] = { -1, -1, 0 };
        const char* p = version.data();
        const char* end = p + version.size();
        int count = 0;
        while (p < end && count < 3)
        {
            // from_chars accepts a minus sign, hence the test for a negative part. On a failure p
            // stays where it is, short of the end, so the text is refused below.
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

// The result points into the constant table, so it stays valid and must not be freed. An unknown
// name gives nullptr, which the caller has to test.
const Architecture* find_architecture (const std::string& name) noexcept
{
    for (const auto& a : kArchitectures)
        if (name == a.name)
            return &a;
    return nullptr;
}

namespace config
{
    // Returns a reference into object, good only while object lives and the member stays in place.
    // The where text opens the error message, to tell which part of the file was wrong.
    const nlohmann::json& member (const nlohmann::json& object, const char* key, const char* where)
    {
        if (! object.is_object())
            throw ModelError (std::string (where) + " is not a JSON object");
        const auto it = object.find (key);
        if (it == object.end())
            throw ModelError (std::string (where) + " has no \"" + key + "\"");
        return *it;
    }

    // Both limits are inclusive. A number written as 3.0 is a floating-point value to the JSON
    // library and is refused.
    int integer (const nlohmann::json& object, const char* key, int min, int max, const char* where)
    {
        const auto& v = member (object, key, where);
        if (! v.is_number_integer())
            throw ModelError (std::string (where) + " \"" + key + "\" is not an integer");
        // Read as long long before the range test, so that a value too big for int is refused
        // rather than cut down to one that fits.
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
        // The type is tested first because get<double> throws the library's own exception on a
        // string or an object. Integers pass as numbers too.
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

// The count function reads the config itself, so a missing or out-of-range field throws from here
// as well. A Linear config with receptive_field 3 and a bias needs 3 + 1 = 4 weights.
std::size_t expected_weight_count (const std::string& architecture, const nlohmann::json& cfg)
{
    const auto* arch = find_architecture (architecture);
    if (arch == nullptr)
        throw ModelError ("unknown model architecture \"" + architecture + "\"");
    return arch->weight_count (cfg);
}

namespace
{
    // The bytes of a model file, read front to back.
    class Bytes
    {
    public:
        // Keeps pointers only: the text must outlive this object.
        explicit Bytes (std::string_view text) : begin (text.data()), cur (text.data()), end (text.data() + text.size()) {}

        // The next byte, or -1 at the end.
        int peek() const noexcept { return cur < end ? static_cast<unsigned char> (*cur) : -1; }
        // The cast to unsigned char keeps a byte such as 0xFF at 255, apart from the -1 that marks
        // the end.
        int get() noexcept { return cur < end ? static_cast<unsigned char> (*cur++) : -1; }
        long long offset() const noexcept { return cur - begin; }

    private:
        const char *begin, *cur, *end;
    };

    bool is_space (int c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool is_json_number (std::string_view s) noexcept
    {
        // The check is needed beside from_chars, which takes looser forms and stops quietly at the
        // first character it can't use. "-0.5e3" passes; "01" fails because the scan ends after
        // the 0 with a digit left, and ".5" because no digit comes before the point.
        std::size_t i = 0;
        // Steps over a run of digits and tells whether there was at least one.
        auto digits = [&] {
            const std::size_t from = i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9')
                ++i;
            return i > from;
        };
        if (i < s.size() && s[i] == '-')
            ++i;
        if (i < s.size() && s[i] == '0')
            ++i;
        else if (! digits())
            return false;
        // The comma operator steps over the point before digits runs, so "1." is refused.
        if (i < s.size() && s[i] == '.' && (++i, ! digits()))
            return false;
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
        {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-'))
                ++i;
            if (! digits())
                return false;
        }
        return i == s.size();
    }

    // Reads a .nam file in one pass. The top-level "weights" array is converted to floats as it is
    // read; every other top-level value is cut out as text and parsed by nlohmann::json.
    class ModelText
    {
    public:
        explicit ModelText (Bytes& b) : bytes (b) {}

        // An array under "weights" does not come here, but a "weights" of another type does;
        // checked relies on that to tell a wrong type from a missing member.
        nlohmann::json root = nlohmann::json::object();
        std::vector<float> weights;
        bool sawWeights = false; // a top-level "weights" array was read

        void read()
        {
            skip_bom();
            skip_space();
            if (bytes.peek() != '{')
            {
                // Not an object: say whether it is JSON at all.
                std::string rest;
                for (int c; (c = bytes.get()) >= 0;)
                    rest.push_back (static_cast<char> (c));
                // Called for its throw: text such as [1, 2] parses and goes on to the message
                // below, while broken text is reported from here.
                parse_json (rest);
                throw ModelError ("model file is not a JSON object");
            }
            bytes.get();
            skip_space();
            if (bytes.peek() == '}')
                bytes.get();
            else
                for (;;)
                {
                    skip_space();
                    // Also reached after a comma, so a trailing one, as in {"a":1,}, is refused
                    // here.
                    if (bytes.peek() != '"')
                        syntax ("a member name");
                    // Parsing the key decodes its escapes, so the comparison with "weights" sees
                    // the real name however it was spelled. The quote tested above means the value
                    // is a string, as get needs.
                    const auto key = parse_json (value_text()).get<std::string>();
                    skip_space();
                    if (bytes.get() != ':')
                        syntax ("':'");
                    skip_space();
                    if (key == "weights" && bytes.peek() == '[')
                        read_weights();
                    else
                        root[key] = parse_json (value_text());
                    skip_space();
                    const int c = bytes.get();
                    if (c == '}')
                        break;
                    if (c != ',')
                        syntax ("',' or '}'");
                }
            skip_space();
            // Only white space may follow the closing brace.
            if (bytes.peek() >= 0)
                syntax ("the end of the file");
        }

    private:
        void skip_bom()
        {
            // The parser of the files' writers skips a UTF-8 byte order mark.
            if (bytes.peek() != 0xEF)
                return;
            bytes.get();
            // The || reads the second byte, then the third, in that order.
            if (bytes.get() != 0xBB || bytes.get() != 0xBF)
                syntax ("a byte order mark");
        }

        void skip_space()
        {
            while (is_space (bytes.peek()))
                bytes.get();
        }

        // The offset is the number of bytes taken so far. After a failed peek it is the zero-based
        // place of the unexpected byte; after a get it is one past it.
        [[noreturn]] void syntax (const char* expected) const
        {
            throw ModelError ("model file is not valid JSON: expected " + std::string (expected) + " at byte "
                              + std::to_string (bytes.offset()));
        }

        // Turns the library's exception into ModelError, so callers handle one type for broken
        // JSON. The text must be exactly one value.
        static nlohmann::json parse_json (const std::string& text)
        {
            try
            {
                return nlohmann::json::parse (text);
            }
            catch (const nlohmann::json::exception& e)
            {
                throw ModelError (std::string ("model file is not valid JSON: ") + e.what());
            }
        }

        // The text of one JSON value: a string, a bracketed value or a scalar. Brackets are only
        // counted here; nlohmann::json checks the text.
        std::string value_text()
        {
            // Expects the cursor on the value's first byte, with white space already skipped. A
            // string or bracketed value is taken with its closing character; a scalar stops before
            // the comma, bracket or space that ends it, which the caller then reads.
            std::string text;
            const int first = bytes.peek();
            if (first == '"')
                copy_string (text);
            else if (first == '{' || first == '[')
                for (int depth = 0;;)
                {
                    const int c = bytes.peek();
                    // Strings are copied whole, so that brackets inside them are not counted.
                    if (c == '"')
                    {
                        copy_string (text);
                        continue;
                    }
                    if (c < 0)
                        syntax ("the rest of a value");
                    text.push_back (static_cast<char> (bytes.get()));
                    // Real models nest a few levels; the JSON library recurses per level when it
                    // copies a value, so a deep one is refused before any value is built.
                    if ((c == '{' || c == '[') && ++depth > kMaxNesting)
                        throw ModelError ("model file nests deeper than " + std::to_string (kMaxNesting) + " levels");
                    // For [1,[2]] the depth goes 1, 2, 1, 0 and the copy ends at the last bracket.
                    // The two kinds share one count, so [} ends here as well and is left for the
                    // parser to refuse.
                    if ((c == '}' || c == ']') && --depth == 0)
                        break;
                }
            else
                for (int c; (c = bytes.peek()) >= 0 && c != ',' && c != '}' && c != ']' && ! is_space (c);)
                    text.push_back (static_cast<char> (bytes.get()));
            // Happens when a separator or the end of the text stands where a value should, as in
            // {"a":,}.
            if (text.empty())
                syntax ("a value");
            return text;
        }

        // Copies a string with its quotes and escapes unchanged.
        void copy_string (std::string& text)
        {
            text.push_back (static_cast<char> (bytes.get()));
            for (;;)
            {
                const int c = bytes.get();
                if (c < 0)
                    syntax ("the rest of a string");
                text.push_back (static_cast<char> (c));
                if (c == '"')
                    return;
                // The byte after a backslash is copied with it, so an escaped quote does not end
                // the string.
                if (c == '\\')
                {
                    const int e = bytes.get();
                    if (e < 0)
                        syntax ("the rest of a string");
                    text.push_back (static_cast<char> (e));
                }
            }
        }

        void read_weights()
        {
            bytes.get(); // '['
            sawWeights = true;
            weights.clear(); // a repeated key: the last one counts, as for any other key
            skip_space();
            // An empty array needs its own exit, because the loop below demands a number before it
            // looks for a bracket.
            if (bytes.peek() == ']')
            {
                bytes.get();
                return;
            }
            std::string token;
            for (;;)
            {
                skip_space();
                // These characters open other kinds of JSON value and get a message with the
                // weight's index; anything else that is no number gets a byte offset.
                const int first = bytes.peek();
                if (first == '"' || first == '{' || first == '[' || first == 't' || first == 'f' || first == 'n')
                    throw ModelError ("model weight " + std::to_string (weights.size()) + " is not a number");
                token.clear();
                // Gathers any run of characters a number may contain, and leaves their order to
                // is_json_number. An empty run fails there, which also refuses a trailing comma.
                for (int c = first; (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; c = bytes.peek())
                    token.push_back (static_cast<char> (bytes.get()));
                if (! is_json_number (token))
                    syntax ("a number");
                double v = 0.0;
                const auto [end, ec] = std::from_chars (token.data(), token.data() + token.size(), v);
                const float f = static_cast<float> (v);
                // Finiteness is tested on the float, since 1e39 fits a double but becomes infinite
                // as a float.
                if (ec != std::errc() || ! std::isfinite (f))
                    throw ModelError ("model weight " + std::to_string (weights.size()) + " is not finite");
                weights.push_back (f);
                skip_space();
                const int c = bytes.get();
                if (c == ']')
                    return;
                if (c != ',')
                    syntax ("',' or ']'");
            }
        }

        // The cursor belongs to the caller and must outlive this object.
        Bytes& bytes;
    };

    // The checks on a read file, in the order its fields matter.
    dspData checked (ModelText& text)
    {
        const auto& root = text.root;
        dspData data;
        data.version = config::text (root, "version", "model file");
        check_version (data.version);
        data.architecture = config::text (root, "architecture", "model file");
        if (find_architecture (data.architecture) == nullptr)
            throw ModelError ("unknown model architecture \"" + data.architecture + "\"");

        data.config = config::member (root, "config", "model file");
        if (! data.config.is_object())
            throw ModelError ("model \"config\" is not a JSON object");
        // Runs before the weights are looked at, so a bad config is reported ahead of a wrong
        // count.
        const std::size_t needed = expected_weight_count (data.architecture, data.config);

        // Only a "weights" that was not an array can be in root, because read_weights stores
        // arrays elsewhere.
        if (root.contains ("weights"))
            throw ModelError ("model \"weights\" is not an array");
        if (! text.sawWeights)
            throw ModelError ("model file has no \"weights\"");
        if (text.weights.size() != needed)
            throw ModelError ("model has " + std::to_string (text.weights.size()) + " weights but its config needs "
                              + std::to_string (needed));
        // Leaves text without its weights, so a ModelText can be checked only once.
        data.weights = std::move (text.weights);

        // A null counts as absent, and the rate then keeps the default dspData gives it.
        if (const auto it = root.find ("sample_rate"); it != root.end() && ! it->is_null())
        {
            // The resampler sizes its buffers from the rate: only rates a model can have pass.
            if (! it->is_number() || ! (it->get<double>() >= kMinModelSampleRate && it->get<double>() <= kMaxModelSampleRate))
                throw ModelError ("model \"sample_rate\" is not a number from 8000 to 384000 Hz");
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

} // namespace

// The text has to stay alive only for the call: the strings, JSON values and weights taken from it
// are copies.
dspData parse_dsp_data (std::string_view text)
{
    if (text.empty())
        throw ModelError ("model file is empty");
    Bytes bytes (text);
    ModelText model (bytes);
    model.read();
    return checked (model);
}

void read_dsp_data (const std::filesystem::path& file, dspData& data)
{
    std::vector<char> bytes;
    const auto name = file.string();
    switch (const auto status = vandrel::files::readFile (name, static_cast<std::size_t> (kMaxModelFileBytes), bytes))
    {
        case vandrel::files::ReadStatus::ok: break;
        case vandrel::files::ReadStatus::missing: throw ModelError ("cannot open model file " + name + ": " + vandrel::files::describe (status));
        case vandrel::files::ReadStatus::notRegular: throw ModelError ("model file " + name + " is not a regular file");
        case vandrel::files::ReadStatus::tooLarge:
            // The shift by 20 divides by 1048576, giving whole megabytes for the message.
            throw ModelError ("model file " + name + " is larger than " + std::to_string (kMaxModelFileBytes >> 20) + " MB");
        default: throw ModelError ("cannot read model file " + name + ": " + vandrel::files::describe (status));
    }
    // Assigned only once parsing and checks have succeeded, so a refused file leaves the caller's
    // data as it was.
    data = parse_dsp_data (std::string_view (bytes.data(), bytes.size()));
}

// The caller's data is filled before the model is built, so it holds the new file's contents even
// if building then throws.
std::unique_ptr<DSP> get_dsp (const std::filesystem::path& file, dspData& data, int max_block_size)
{
    read_dsp_data (file, data);
    return get_dsp (data, max_block_size);
}

std::unique_ptr<DSP> get_dsp (const dspData& data, int max_block_size)
{
    const auto* arch = find_architecture (data.architecture);
    if (arch == nullptr)
        throw ModelError ("unknown model architecture \"" + data.architecture + "\"");
    // Data built by hand has not been through the reader's checks.
    const std::size_t needed = arch->weight_count (data.config);
    // Must come before make, whose constructors take the weights one after another in an order set
    // by the config.
    if (data.weights.size() != needed)
        throw ModelError ("model has " + std::to_string (data.weights.size()) + " weights but its config needs "
                          + std::to_string (needed));

    // The reader refuses such weights already; this covers data that did not come from it.
    for (std::size_t i = 0; i < data.weights.size(); ++i)
        if (! std::isfinite (data.weights[i]))
            throw ModelError ("model weight " + std::to_string (i) + " is not finite");

    auto model = arch->make (data);
    // Loudness is optional: without metadata, or with a loudness that is not a number, the model
    // is left without one being set.
    if (data.metadata.is_object())
        if (const auto it = data.metadata.find ("loudness"); it != data.metadata.end() && it->is_number())
        {
            if (! std::isfinite (it->get<double>()))
                throw ModelError ("model \"loudness\" is not a finite number");
            model->SetLoudness (it->get<double>());
        }
    // The model must be prepared before the test signal, which runs samples through it. If the
    // test throws, the unique_ptr frees the model and the caller gets none.
    model->prepare (max_block_size);
    check_test_signal (*model);
    return model;
}

} // namespace nam
