/*
 * Shows the product title above scrolling licence credits and an OK button, filling its texts in
 * two steps. The constructor prepares the strings; the first setup adds the children and posts a
 * message that fills the editor and replaces the placeholders in aboutText. Sizes flow from
 * resized to paint, which uses the editor's top edge as the lower limit of the title.
 */
#include "editor/menu/AboutBox.h"

namespace
{
const char* const mitLicence =
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated "
    "documentation files (the \"Software\"), to deal in the Software without restriction, including without "
    "limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies of the "
    "Software, and to permit persons to whom the Software is furnished to do so, subject to the following "
    "conditions:\n\n"
    "The above copyright notice and this permission notice shall be included in all copies or substantial portions "
    "of the Software.\n\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED "
    "TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL "
    "THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF "
    "CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER "
    "DEALINGS IN THE SOFTWARE.\n";
} // namespace

AboutBox::AboutBox()
{
    aboutText = "\n%TITLE%\nv%VERSION%\n\nGuitar and bass rig by Brastok\n";
    creditsText = makeCreditsText();
    okButton.setButtonText ("OK");
}

juce::String AboutBox::makeCreditsText()
{
    juce::String text ("This Project Uses\n\n");
    text << "JUCE 7 (application and plug-in framework), Copyright (c) Raw Material Software Limited.\n"
            "Used under the GNU General Public License, version 3: this program is free software; you can "
            "redistribute it and/or modify it under the terms of the GNU General Public License as published by "
            "the Free Software Foundation, version 3. It is distributed in the hope that it will be useful, but "
            "WITHOUT ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A "
            "PARTICULAR PURPOSE. The full licence text: https://www.gnu.org/licenses/gpl-3.0.txt\n\n"
         << "Eigen (matrix products of the neural amp models), Copyright (c) the Eigen authors.\n"
            "Used under the Mozilla Public License, version 2.0: this Source Code Form is subject to the terms of "
            "the Mozilla Public License, v. 2.0. If a copy of the MPL was not distributed with this file, you can "
            "obtain one at https://mozilla.org/MPL/2.0/. Eigen's source code is available at https://eigen.tuxfamily.org\n\n"
         << "JSON for Modern C++ by Niels Lohmann (reading neural model files), Copyright (c) 2013-2022 Niels Lohmann.\n"
            "MIT License\n\n" << mitLicence << "\n"
         << "libsoxr, the SoX Resampler library (resampling of impulse responses), Copyright (c) 2007-2018 robs@users.sourceforge.net.\n"
            "Used under the GNU Lesser General Public License, version 2.1 or later: this library is free "
            "software; you can redistribute it and/or modify it under the terms of the GNU Lesser General Public "
            "License as published by the Free Software Foundation; either version 2.1 of the License, or (at your "
            "option) any later version. It is distributed WITHOUT ANY WARRANTY. The full licence text: "
            "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.txt\n\n"
         << "Vandrel model runtime (the neural amp model player and its live resampler), Copyright (c) Brastok.\n"
            "MIT License\n\n" << mitLicence;
    return text;
}

void AboutBox::setup()
{
    // The flag is set before the posted message runs, so a second call in between adds and posts
    // nothing more.
    if (isSetUp)
        return;
    addAndMakeVisible (creditsEditor);
    addAndMakeVisible (okButton);
    isSetUp = true;
    // callAsync returns at once and the lambda runs later from the message loop. The box may be
    // deleted by then, which the weak reference shows as null; a plain this pointer would dangle.
    juce::MessageManager::callAsync ([box = juce::WeakReference<AboutBox> (this)]
    {
        if (box == nullptr)
            return;
        auto& b = *box.get();
        // The second argument turns on word wrap, so the long licence paragraphs fold at the
        // editor's width.
        b.creditsEditor.setMultiLine (true, true);
        // Read-only stops typing, not setText, so the text can still be set after it.
        b.creditsEditor.setReadOnly (true);
        b.creditsEditor.setText (b.creditsText, true);
        b.aboutText = b.aboutText.replace ("%VERSION%", productVersion).replace ("%TITLE%", productTitle);
        // paint draws aboutText directly, so the new title needs this repaint; the editor
        // refreshes itself.
        b.repaint();
    });
}

void AboutBox::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    const int E = creditsEditor.getY();
    g.setColour (juce::Colours::white);
    g.setFont (14.0f);
    // The title gets the space from 0 down to the editor's top, on at most 10 lines. A negative E
    // gives a box of height 0 instead of a negative one.
    g.drawFittedText (aboutText, 0, juce::jmin (E, 0), getWidth(), juce::jmax (E, 0), juce::Justification::centred, 10, 0.0f);
}

void AboutBox::resized()
{
    const int W = getWidth(), H = getHeight();
    // The editor starts at half the height, or at H - 32 when the box is lower than 64, which
    // keeps 32 pixels for the button row. At 550 x 330, M is 165 and the editor is 542 x 125 at y
    // 169, ending at 294; the button is 28 high at y 298. Taking the larger of 8 and the size
    // before subtracting 8 keeps sizes from going negative.
    const int M = juce::jmin (H - 32, H / 2);
    creditsEditor.setBounds (4, M + 4, juce::jmax (W, 8) - 8, juce::jmax (H - 32 - M, 8) - 8);
    const int B = creditsEditor.getBottom();
    okButton.setBounds (W - 96, B + 4, 92, juce::jmax (H - B, 8) - 8);
}
