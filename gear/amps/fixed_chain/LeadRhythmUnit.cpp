/*
 * Turns two sets of voicing data into the channel list that the FixedChainUnit base takes over, so
 * callers pass lead first while the list holds rhythm first.
 */
#include "gear/amps/fixed_chain/LeadRhythmUnit.h"

namespace FixedChain
{
namespace
{
    FixedChainUnit::Channels leadAndRhythm (const StandardChannelData& leadData, const StandardChannelData& rythmData)
    {
        // Built lead first; listed by channel index (rhythm 0, lead 1).
        auto lead = std::make_unique<StandardChannel> (leadData);
        auto rythm = std::make_unique<StandardChannel> (rythmData);
        FixedChainUnit::Channels channels;
        channels.push_back (std::move (rythm));
        channels.push_back (std::move (lead));
        return channels;
    }
} // namespace

// The channels keep references to both data objects, so these must outlive the unit.
LeadRhythmUnit::LeadRhythmUnit (const FixedChainModel& model, const StandardChannelData& lead, const StandardChannelData& rythm)
    : FixedChainUnit (model, leadAndRhythm (lead, rythm))
{
}
} // namespace FixedChain
