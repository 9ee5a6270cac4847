#pragma once

#include <vector>

namespace vandrel::render
{
// The demo's guitar DI phrase (plucked strings, Karplus-Strong with a fixed seed): a low riff, then an E
// major strum from 3.1 s; diPhraseSeconds long, mono, at `rate` Hz. The same samples on every call.
constexpr double diPhraseSeconds = 6.0;
std::vector<float> diPhrase (double rate);
} // namespace vandrel::render
