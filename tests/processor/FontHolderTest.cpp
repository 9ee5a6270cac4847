#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

// Every processor of a host process holds the one typeface made from the compiled-in font.
TEST (FontHolder, ProcessorsShareOneTypefaceMadeFromTheCompiledInFont)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vandrel::test::ScopedXdgFolders folders;

    auto a = std::make_unique<RadeRedavuvo2AudioProcessor>();
    auto b = std::make_unique<RadeRedavuvo2AudioProcessor>();
    const auto face = a->fontHolder->typeface;
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face, b->fontHolder->typeface);
    EXPECT_TRUE (face->getName().startsWith ("Montserrat")) << face->getName();

    // Closing one instance leaves the other its face.
    a.reset();
    EXPECT_EQ (b->fontHolder->typeface, face);
    EXPECT_GT (b->fontHolder->typeface->getStringWidth ("Vandrel"), 1.0f);
}
