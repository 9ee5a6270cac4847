#pragma once

// The catalogue of registered effect units as the tests see them: one row per unit with what the slot,
// the editor and a saved state read from it. Later effect families add their rows here.

#include <initializer_list>
#include <ostream>
#include <vector>

namespace vandrel::test
{
struct EffectParameter
{
    const char* id;
    float minimum = 0.0f, maximum = 10.0f, defaultValue = 5.0f;
    bool isInt = false;
    const char* label = "Pawerewrameter 2";
};

inline EffectParameter knob (const char* id) { return { id }; }
inline EffectParameter toggle (const char* id, float defaultValue) { return { id, 0.0f, 1.0f, defaultValue, true }; }
inline const EffectParameter power = toggle ("power", 1.0f);

struct EffectUnitRow
{
    const char* catalogueName;
    const char* displayName;
    const char* packName;
    bool stateFlag;
    std::vector<EffectParameter> parameters;  // in list order
    const char* panelImage;                   // the image of the "PedalPanel" background
    // A drive pedal: its constructor leaves every member at its parameters' defaults.
    bool startsAtDefaults = true;
};

// How a test's name shows its row.
inline void PrintTo (const EffectUnitRow& row, std::ostream* out) { *out << row.catalogueName; }

inline const std::vector<EffectUnitRow>& effectUnitRows()
{
    static const std::vector<EffectUnitRow> rows {
        { "SPELZORBoost", "SPELZOR Boost", "SPELZOR PEDAL PACK", false,
          { knob ("level"), knob ("drive"), knob ("tight"), knob ("pres"), knob ("bass"), knob ("treble"), power },
          "SpelzorBoostBG.png" },
        { "SPELZOROverdrive", "SPELZOR Overdrive", "SPELZOR PEDAL PACK", false,
          { knob ("level"), knob ("drive"), knob ("tight"), knob ("pres"), knob ("bass"), knob ("treble"), power },
          "SpelzorOverdriveBG.png" },
        { "SPELZORDistortion", "SPELZOR Distortion", "SPELZOR PEDAL PACK", false,
          { knob ("level"), knob ("drive"), knob ("tight"), knob ("pres"), knob ("bass"), knob ("treble"), power },
          "SpelzorBG.png" },
        { "Klilri", "Klilri", "NELREK PACK B", false, { knob ("level"), knob ("tone"), knob ("drive"), power },
          "@Graphics/Pedals/NelrekB/KlilriBG.png" },
        { "Femvo", "Femvo", "NELREK PACK B", false, { knob ("level"), knob ("tone"), knob ("drive"), power },
          "@Graphics/Pedals/NelrekB/FemvoBG.png" },
        { "Vrivrik", "Vrivrik", "NELREK PACK B", false, { knob ("level"), knob ("tone"), knob ("drive"), power },
          "@Graphics/Pedals/NelrekB/VrivrikBG.png" },
        { "FlogarDistortion", "Flogar Distortion", "FLOGAR DISTORTION", false,
          { knob ("level"), knob ("drive"), knob ("bass"), knob ("mid"), knob ("treble"), power }, "FlogarBG.png" },
        { "Sletvan", "Sletvan", "", true, { knob ("level"), knob ("tone"), knob ("drive"), power },
          "@Graphics/Pedals/Sletvan/SletvanBG.png" },
        { "SletvanX", "Sletvan X", "", true, { knob ("level"), knob ("tone"), knob ("drive"), power },
          "@Graphics/Pedals/SletvanX/SletvanBGX.png" },
        { "Screamer", "Screamer", "", true, { knob ("level"), knob ("tone"), knob ("drive"), power },
          "@Graphics/Pedals/Screamer/HovrelBG.png" },
        { "Zefen", "Zefen", "NELREK PACK A", false,
          { knob ("level"), knob ("tone"), knob ("drive"), power, toggle ("hplp", 1.0f) }, "@Graphics/Pedals/Zefen/ZefenBG.png" },
        { "Kutvard", "Kutvard", "NELREK PACK A", false,
          { knob ("level"), knob ("tone"), knob ("drive"), knob ("attack"), power }, "@Graphics/Pedals/Kutvard/KutvardBG.png" },
        { "Numlen", "Numlen", "NELREK PACK A", false,
          { knob ("level"), knob ("tone"), knob ("drive"), toggle ("z", 0.0f), power }, "@Graphics/Pedals/Numlen/NumlenBG.png" },
    };
    return rows;
}
} // namespace vandrel::test
