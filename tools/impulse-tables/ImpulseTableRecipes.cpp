/*
 * Holds thirteen table recipes as constant data and joins them with the recipes of the other
 * groups into one list for the generator. A recipe here voices IR A and IR B, then pins the
 * outcome with constraints. Wherever a response has a peak constraint, its `level` carries the
 * same number, so the two change together: StrusnarA scales IR B to 0.39 and pins float 1024 at
 * 0.39. An IR A without a peak constraint is scaled by its magnitude at 1000 Hz. HovdarRythm
 * voices 597 samples and `zeroFrom (597)` clears floats 597 to 1023. The joined list is built
 * once, on first use.
 */
#include "ImpulseTableRecipes.h"

#include <vector>

namespace vandrel::impulse
{
namespace
{
    using enum BandType;

    // IR A voices the preamp input (coupling, bright and mid voicing) at a low level: the channels put
    // their large input gains in front of it. IR B voices the output stage and speaker resonance, peaking at
    // its first float, lighter than a full cabinet since the rig's cabinet follows the amp.
    constexpr TableRecipe recipes[] = {
        { .id = "HovdarLead",
          .irALength = 1024,
          .seed = 0x486f76644c656164ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.08, .decayMs = 1.5, .fadeMs = 6.0,
                   .bands = { { { highPass, 110.0, 0.707 }, { lowShelf, 250.0, 0.7, -3.0 }, { peak, 700.0, 0.8, 3.0 },
                                { peak, 2500.0, 1.0, 2.0 }, { lowPass, 7500.0, 0.707 } } },
                   .level = 0.05, .levelAtHz = 1000.0 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 75.0, 0.8 }, { peak, 110.0, 1.2, 3.0 }, { peak, 2200.0, 1.0, 2.0 },
                                { lowPass, 6000.0, 0.707 }, { lowPass, 9000.0, 0.6 } } },
                   .level = 0.966 },
          .constraints = { { peakAt (Region::irB, irBOffset, 0.966), levelValue (0.0) } } },

        { .id = "HovdarRythm",
          .irALength = 1024,
          .seed = 0x486f766452797468ull,
          .irA = { .length = 597, .direct = 1.0, .noise = 0.06, .decayMs = 1.2, .fadeMs = 4.0,
                   .bands = { { { highPass, 70.0, 0.707 }, { peak, 300.0, 0.7, 1.5 }, { highShelf, 3000.0, 0.7, 3.0 },
                                { lowPass, 9500.0, 0.707 } } },
                   .level = 0.06, .levelAtHz = 1000.0 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.05, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 105.0, 1.2, 2.0 }, { peak, 2400.0, 1.0, 1.5 },
                                { lowPass, 7000.0, 0.707 }, { lowPass, 10000.0, 0.6 } } },
                   .level = 0.966 },
          .constraints = { { zeroFrom (597), peakAt (Region::irB, irBOffset, 0.966), levelValue (0.0) } } },

        { .id = "Kosdor1959",
          .irALength = 1024,
          .seed = 0x4b6f73646f723539ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.05, .decayMs = 1.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 90.0, 0.707 }, { highShelf, 2000.0, 0.7, 4.0 }, { lowPass, 10000.0, 0.707 } } },
                   .level = 0.966 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 120.0, 1.2, 2.5 }, { peak, 2800.0, 1.0, 3.0 },
                                { lowPass, 5500.0, 0.707 }, { lowPass, 9000.0, 0.6 } } },
                   .level = 0.966 },
          .constraints = { { peakOf (Region::irA, 0.966), peakOf (Region::irB, 0.966), levelValue (1.0) } } },

        // Second-generation amps built by their hosting unit. IR A shapes the preamp input ahead of the
        // tube cascade; IR B the output stage and speaker, peaking at its first float. The level value is
        // 0 in all four; Flokgan's IR B is a unit impulse (its voicing lives in IR A and the cascade).
        { .id = "Flokgan",
          .irALength = 1024,
          .seed = 0x466c6f6b67616e41ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 1.2, .fadeMs = 6.0,
                   .bands = { { { highPass, 80.0, 0.707 }, { peak, 800.0, 0.8, 2.0 }, { highShelf, 2500.0, 0.7, 3.0 },
                                { lowPass, 9000.0, 0.707 } } },
                   .level = 0.5 },
          .irB = {},
          .constraints = { { peakOf (Region::irA, 0.5), unitImpulseIn (Region::irB), levelValue (0.0) } } },

        { .id = "Kranzor",
          .irALength = 1024,
          .seed = 0x4b72616e7a6f7241ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.07, .decayMs = 1.4, .fadeMs = 6.0,
                   .bands = { { { highPass, 100.0, 0.707 }, { peak, 650.0, 0.9, 3.0 }, { peak, 2200.0, 1.0, 2.5 },
                                { lowPass, 8000.0, 0.707 } } },
                   .level = 0.5 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 75.0, 0.8 }, { peak, 115.0, 1.2, 3.0 }, { peak, 2500.0, 1.0, 2.0 },
                                { lowPass, 5800.0, 0.707 }, { lowPass, 9000.0, 0.6 } } },
                   .level = 0.966 },
          .constraints = { { peakOf (Region::irA, 0.5), peakAt (Region::irB, irBOffset, 0.966), levelValue (0.0) } } },

        { .id = "Norlex",
          .irALength = 1024,
          .seed = 0x4e6f726c65784141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.05, .decayMs = 1.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 120.0, 0.707 }, { lowShelf, 300.0, 0.7, -3.0 }, { peak, 1500.0, 0.9, 3.0 },
                                { lowPass, 8500.0, 0.707 } } },
                   .level = 0.5 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.07, .decayMs = 2.2, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 100.0, 1.3, 3.5 }, { peak, 3000.0, 1.0, 2.5 },
                                { lowPass, 5500.0, 0.707 }, { lowPass, 8500.0, 0.6 } } },
                   .level = 0.966 },
          .constraints = { { peakOf (Region::irA, 0.5), peakAt (Region::irB, irBOffset, 0.966), levelValue (0.0) } } },

        { .id = "Slesla",
          .irALength = 1024,
          .seed = 0x536c65736c614141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.05, .decayMs = 1.1, .fadeMs = 6.0,
                   .bands = { { { highPass, 140.0, 0.707 }, { peak, 900.0, 0.8, 2.5 }, { highShelf, 3500.0, 0.7, 2.0 },
                                { lowPass, 9500.0, 0.707 } } },
                   .level = 0.5 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 80.0, 0.8 }, { peak, 120.0, 1.2, 2.5 }, { peak, 2800.0, 1.0, 3.0 },
                                { lowPass, 6000.0, 0.707 }, { lowPass, 9500.0, 0.6 } } },
                   .level = 0.966 },
          .constraints = { { peakOf (Region::irA, 0.5), peakAt (Region::irB, irBOffset, 0.966), levelValue (0.0) } } },
        // The Mutzel amps, one table per channel (A: lead, B: rhythm). IR A sits between the input and the amp
        // cores: coupling and bright voicing at about unity gain through the mids. IR B follows the single-ended
        // power amp: output transformer and speaker resonance, peaking at its first float. Level value 0.
        { .id = "StrusnarA",
          .irALength = 1024,
          .seed = 0x537472757341ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.05, .decayMs = 1.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 95.0, 0.707 }, { peak, 750.0, 0.8, 2.5 }, { highShelf, 2800.0, 0.7, 3.0 },
                                { lowPass, 9000.0, 0.707 } } },
                   .level = 1.0, .levelAtHz = 1000.0 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 80.0, 0.8 }, { peak, 115.0, 1.2, 3.0 }, { peak, 2600.0, 1.0, 2.5 },
                                { lowPass, 6000.0, 0.707 }, { lowPass, 9500.0, 0.6 } } },
                   .level = 0.39 },
          .constraints = { { peakAt (Region::irB, irBOffset, 0.39), levelValue (0.0) } } },

        { .id = "StrusnarB",
          .irALength = 1024,
          .seed = 0x537472757342ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.04, .decayMs = 0.9, .fadeMs = 6.0,
                   .bands = { { { highPass, 80.0, 0.707 }, { lowShelf, 200.0, 0.7, 2.0 }, { peak, 1200.0, 0.9, -1.5 },
                                { lowPass, 8000.0, 0.707 } } },
                   .level = 1.0, .levelAtHz = 1000.0 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.2, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 105.0, 1.2, 3.5 }, { peak, 2200.0, 1.0, 1.5 },
                                { lowPass, 5500.0, 0.707 }, { lowPass, 9000.0, 0.6 } } },
                   .level = 0.3 },
          .constraints = { { peakAt (Region::irB, irBOffset, 0.3), levelValue (0.0) } } },

        { .id = "LutwenA",
          .irALength = 1024,
          .seed = 0x4c757477656e41ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 1.2, .fadeMs = 6.0,
                   .bands = { { { highPass, 130.0, 0.707 }, { peak, 650.0, 0.9, 3.5 }, { peak, 1800.0, 1.0, 2.0 },
                                { lowPass, 7000.0, 0.707 } } },
                   .level = 1.0, .levelAtHz = 1000.0 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.07, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 85.0, 0.8 }, { peak, 120.0, 1.3, 2.5 }, { peak, 3000.0, 1.0, 3.0 },
                                { lowPass, 6200.0, 0.707 }, { lowPass, 9000.0, 0.6 } } },
                   .level = 1.0 },
          .constraints = { { peakAt (Region::irB, irBOffset, 1.0), levelValue (0.0) } } },

        { .id = "LutwenB",
          .irALength = 1024,
          .seed = 0x4c757477656e42ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.05, .decayMs = 1.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 100.0, 0.707 }, { peak, 500.0, 0.8, 1.5 }, { highShelf, 3200.0, 0.7, 2.0 },
                                { lowPass, 8500.0, 0.707 } } },
                   .level = 1.0, .levelAtHz = 1000.0 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 75.0, 0.8 }, { peak, 110.0, 1.2, 3.0 }, { peak, 2400.0, 1.0, 2.0 },
                                { lowPass, 5800.0, 0.707 }, { lowPass, 9000.0, 0.6 } } },
                   .level = 0.125 },
          .constraints = { { peakAt (Region::irB, irBOffset, 0.125), levelValue (0.0) } } },

        { .id = "SlisperA",
          .irALength = 1024,
          .seed = 0x536c697370657241ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 1.1, .fadeMs = 6.0,
                   .bands = { { { highPass, 110.0, 0.707 }, { lowShelf, 250.0, 0.7, -2.0 }, { peak, 900.0, 0.8, 3.0 },
                                { lowPass, 8000.0, 0.707 } } },
                   .level = 1.0, .levelAtHz = 1000.0 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.1, .fadeMs = 8.0,
                   .bands = { { { highPass, 80.0, 0.8 }, { peak, 100.0, 1.3, 3.0 }, { peak, 2800.0, 1.0, 2.5 },
                                { lowPass, 5600.0, 0.707 }, { lowPass, 9000.0, 0.6 } } },
                   .level = 0.35 },
          .constraints = { { peakAt (Region::irB, irBOffset, 0.35), levelValue (0.0) } } },

        { .id = "SlisperB",
          .irALength = 1024,
          .seed = 0x536c697370657242ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.04, .decayMs = 0.9, .fadeMs = 6.0,
                   .bands = { { { highPass, 75.0, 0.707 }, { peak, 400.0, 0.7, 1.5 }, { highShelf, 2500.0, 0.7, 2.5 },
                                { lowPass, 9500.0, 0.707 } } },
                   .level = 1.0, .levelAtHz = 1000.0 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.05, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 110.0, 1.2, 2.5 }, { peak, 2500.0, 1.0, 2.0 },
                                { lowPass, 6500.0, 0.707 }, { lowPass, 10000.0, 0.6 } } },
                   .level = 0.9 },
          .constraints = { { peakAt (Region::irB, irBOffset, 0.9), levelValue (0.0) } } },
    };
} // namespace

// Returns a view of a list that this function owns, so callers neither free nor change it. The
// first call builds the list and later calls return the same elements at the same addresses, so a
// pointer to a recipe stays good between calls. The order is the local array, then the `groups`
// entries, then the recipes of `coreBasedRecipes()`. A recipe's position is therefore not a stable
// key: adding one to an earlier part moves those behind it. Its table stays the same, since that
// depends on the recipe and not on its place.
std::span<const TableRecipe> builtInRecipes()
{
    // The list has to be static because the returned span only points into it; an ordinary local
    // would be destroyed on return and leave the span dangling. C++ runs this initializer once,
    // even when several threads make the first call together, and the others wait for it. A group
    // function must not call `builtInRecipes()` itself: entering the initialization again while it
    // is running is undefined behaviour. Being const, the vector cannot grow later, which keeps
    // its elements where they are.
    static const std::vector<TableRecipe> all = []
    {
        // Copies the local array first, so HovdarLead is element 0 and SlisperB element 12; the
        // size follows from the array, and a recipe added there needs no edit here. A copy
        // duplicates the bands and constraints, which are stored inside the recipe, but not what
        // it points to. The id and alias text, curve points, leading taps and the `source` of an
        // `irAFrom` constraint stay shared with the original, so in every group these must live as
        // long as the list is used. A copied `source` still points to the original recipe, not to
        // its copy in this list.
        std::vector<TableRecipe> list (std::begin (recipes), std::end (recipes));
        // One group a line: a new group is one added line.
        const std::span<const TableRecipe> groups[] = {
            korvaneFlalsorToGusrenRecipes(),
            korvaneBrulvakToFlemlaRecipes(),
            korvaneNumroToDreslenRecipes(),
            korvanePedalRecipes(),
            spelzorRecipes(),
            korvaneBenrikToPlursulRecipes(),
            korvaneVrulkelToGivlisRecipes(),
            tutkelNarloSkokzorZevrosRecipes(),
            brenviRecipes(),
            tovnisDitnelStatvakRecipes(),
            klakniRecipes(),
            bassUnitRecipes(),
            klukraFlotrelRecipes(),
            drokzelKlanmaRecipes(),
        };
        // Appends each group in the order of the array above, keeping the order inside the group;
        // an empty group adds nothing. `group` is a span, so taking it by value copies a pointer
        // and a size, not the recipes. The insert may move the whole list to a larger block, so no
        // pointer or iterator into `list` may be kept across these steps. Nothing here filters
        // duplicates: two recipes with the same id would both enter the list, and since the id
        // names the compiled-in array, ids and aliases have to be unique across all groups.
        for (auto group : groups)
            list.insert (list.end(), group.begin(), group.end());

        // Kept outside `groups` so that these recipes come last, whatever place the function has
        // among the declarations. A group added at the end of `groups` still lands ahead of them:
        // with two new recipes there, each of these moves back by two places. The span is held in
        // a variable so that both ends of the range below come from one call.
        const auto coreBased = coreBasedRecipes();
        // The source range must not lie inside `list`, because inserting a vector's own elements
        // into itself this way is not allowed. It lies outside as long as the group function hands
        // out storage of its own.
        list.insert (list.end(), coreBased.begin(), coreBased.end());
        // The finished vector is handed over without copying its recipes: the compiler either
        // builds it in place or moves it, and a move passes on the same block of elements.
        return list;
    }();
    // The vector converts to a span of its pointer and size, so a call after the first costs next
    // to nothing. The view holds until static objects are destroyed at program exit; the
    // destructor of another static object should not rely on it.
    return all;
}
} // namespace vandrel::impulse
