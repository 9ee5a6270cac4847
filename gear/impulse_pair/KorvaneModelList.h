#pragma once

#include <array>
#include <string_view>

namespace Korvane
{
// Which of the two optional members a model class has: the impulse pair (table and convolver) and the
// oversampled tube cascade. Every other member exists in every shape.
enum class Shape
{
    full,        // impulse pair and tube cascade
    pairOnly,    // impulse pair, no cascade (runs at the host rate, ignores the oversampling choice)
    cascadeOnly, // tube cascade (possibly of zero stages), no impulse pair
    bare         // neither
};

enum class Kind
{
    amp,
    pedal
};

constexpr bool hasImpulsePair (Shape shape) noexcept { return shape == Shape::full || shape == Shape::pairOnly; }
constexpr bool hasTubeCascade (Shape shape) noexcept { return shape == Shape::full || shape == Shape::cascadeOnly; }

struct ModelListEntry
{
    const char* name; // the class's name, its getName text and its display name
    Kind kind;
    Shape shape;
};

// Every second-generation model, amps first, in the order of the hosting unit's name tables (the amp and
// pedal display-name lists of core/GearNames).
inline constexpr std::array<ModelListEntry, 61> modelList { {
    { "Skanfen", Kind::amp, Shape::bare },
    { "Flokgan", Kind::amp, Shape::full },
    { "Kranzor", Kind::amp, Shape::full },
    { "Norlex", Kind::amp, Shape::full },
    { "Slesla", Kind::amp, Shape::full },
    { "Flalsor", Kind::amp, Shape::full },
    { "Vrosno", Kind::amp, Shape::full },
    { "Navdax", Kind::amp, Shape::full },
    { "Brelrest", Kind::amp, Shape::full },
    { "Krolmar", Kind::amp, Shape::cascadeOnly },
    { "Privran", Kind::amp, Shape::pairOnly },
    { "Gravlor", Kind::amp, Shape::full },
    { "Lensan", Kind::amp, Shape::full },
    { "Tritkor", Kind::amp, Shape::full },
    { "Gusren", Kind::amp, Shape::full },
    { "Benrik", Kind::amp, Shape::cascadeOnly },
    { "Hunkan", Kind::amp, Shape::pairOnly },
    { "Dovgan", Kind::amp, Shape::full },
    { "Huvma", Kind::amp, Shape::full },
    { "Bikgar", Kind::amp, Shape::full },
    { "Klesril", Kind::amp, Shape::full },
    { "Striktun", Kind::amp, Shape::full },
    { "Gremgan", Kind::amp, Shape::full },
    { "Treskus", Kind::amp, Shape::full },
    { "Plursul", Kind::amp, Shape::full },
    { "Vrulkel", Kind::amp, Shape::pairOnly },
    { "Sustun", Kind::amp, Shape::full },
    { "Vromzan", Kind::amp, Shape::full },
    { "Skosnok", Kind::amp, Shape::full },
    { "Kitvel", Kind::amp, Shape::full },
    { "Trilor", Kind::amp, Shape::full },
    { "Gimtel", Kind::amp, Shape::bare },
    { "Streklen", Kind::amp, Shape::full },
    { "Zamdil", Kind::amp, Shape::full },
    { "Givlis", Kind::amp, Shape::full },
    { "Brulvak", Kind::amp, Shape::full },
    { "Strovlen", Kind::amp, Shape::full },
    { "Tildil", Kind::amp, Shape::full },
    { "Pumli", Kind::amp, Shape::full },
    { "Sleli", Kind::amp, Shape::full },
    { "Truvor", Kind::amp, Shape::full },
    { "Velsa", Kind::amp, Shape::full },
    { "Grulnel", Kind::amp, Shape::full },
    { "Klitkan", Kind::amp, Shape::full },
    { "Flemla", Kind::amp, Shape::full },
    { "Numro", Kind::amp, Shape::full },
    { "Rikvik", Kind::amp, Shape::full },
    { "Lumbel", Kind::amp, Shape::full },
    { "Himli", Kind::amp, Shape::full },
    { "Krotren", Kind::amp, Shape::full },
    { "Dreslen", Kind::amp, Shape::full },
    { "Gusvo", Kind::pedal, Shape::full },
    { "Netvi", Kind::pedal, Shape::full },
    { "Kavsel", Kind::pedal, Shape::full },
    { "Bovro", Kind::pedal, Shape::full },
    { "Folros", Kind::pedal, Shape::full },
    { "Brivgar", Kind::pedal, Shape::full },
    { "Vrorpol", Kind::pedal, Shape::full },
    { "Vitvor", Kind::pedal, Shape::full },
    { "Skadar", Kind::pedal, Shape::full },
    { "Domtash", Kind::pedal, Shape::full },
} };

// The entry of a model name (exact, case-sensitive), or null.
constexpr const ModelListEntry* findModelListEntry (std::string_view name) noexcept
{
    for (const auto& entry : modelList)
        if (name == entry.name)
            return &entry;

    return nullptr;
}
} // namespace Korvane
