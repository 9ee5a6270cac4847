/*
 * Shows a 3D cabinet with a microphone that can be dragged over its speakers, a scrolling
 * microphone list and the controls around them. Settings travel through parameters: a drag or
 * click writes a parameter through its link, and the link's callback then moves the microphone or
 * marks the list entry. A new cabinet is found by polling: a 33 ms timer takes the processor's
 * layoutChanged flag and lays the speakers out, and the next paint takes the picture. The
 * microphone's position is a fraction of the speaker area, so that area must be set before the
 * microphone is placed. The panel also accepts dropped cabinet packs and saves the current impulse
 * response as a WAV file.
 */
#include "cabinet/Cab3DComponent.h"

#include "gui/widgets/PanelHints.h"
#include "core/FolderPaths.h"
#include "core/GearNames.h"
#include "core/SafeFileWrite.h"
#include "gui/GraphicsStore.h"
#include "gui/widgets/Background.h"
#include "gui/widgets/Overlays.h"
#include "resources/ImageLoading.h"

#include <cmath>

namespace
{
const juce::String exportItemText ("Save Current Cab/Mic position as IR ...");

// Microphones whose straight and angled pictures share one placement in the list.
bool keepsOffsetWhenAngled (const juce::String& name)
{
    return name == "Condenser U47F" || name == "Dynamic 906" || name == "Condenser 87" || name == "Condenser 414"
           || name == "Ribbon 121";
}

juce::RangedAudioParameter* parameterOf (Cab3DDSP::Cab3DInternalProcessor& state, const char* id)
{
    return state.dirtManager.parameterState.getParameter (id);
}

// Ties a widget to the parameter `id`. Without such a parameter the widget stays on the panel but
// unattached.
template <typename Widget>
void bind (Widget& widget, Cab3DDSP::Cab3DInternalProcessor& state, const char* id)
{
    if (auto* parameter = parameterOf (state, id))
        widget.attachToParameter (*parameter, id, &state.dirtManager);
}
} // namespace

//==============================================================================
Cab3DSpeaker::Cab3DSpeaker()
{
    // Mouse events pass through the rings to whatever lies behind them.
    setInterceptsMouseClicks (false, false);
}

void Cab3DSpeaker::paint (juce::Graphics& g)
{
    const auto& picture = this->picture.get();
    if (! picture.isValid())
        return;
    // A cabinet picture shows its own speakers: a second, offset set of rings over them is not drawn.
    if (auto* box = findParentComponentOfClass<Cab3DBox>(); box != nullptr && box->picture.isValid())
        return;

    g.setOpacity (opacity);
    // The limit of 1 means a picture is shrunk to fit but never enlarged. A 200 x 200 picture in
    // an area of 100 x 80 gets scale 0.4 and is drawn 80 x 80 in the middle.
    const float scale = juce::jmin ((float) getWidth() / (float) picture.getWidth(), (float) getHeight() / (float) picture.getHeight(), 1.0f);
    const auto area = juce::Rectangle<float> ((float) picture.getWidth() * scale, (float) picture.getHeight() * scale)
                          .withCentre (getLocalBounds().toFloat().getCentre());
    g.drawImage (picture, area);
}

//==============================================================================
Cab3DMic::Cab3DMic (Cab3DDSP::Cab3DProcessing& p) : processing (&p)
{
    // The size matters beyond drawing: place() and mouseDrag() both derive the capsule point from
    // the width.
    setBounds (30, 30, 63, 63);
}

void Cab3DMic::setParameters (juce::RangedAudioParameter* x, juce::RangedAudioParameter* y)
{
    if (x != nullptr)
    {
        xAttachment = std::make_unique<BrastokGUI::Widgets::ParameterLink> (*x, [this] (float value) {
            micX = value;
            place();
        });
        // Runs the callback at once, so the microphone starts from the stored value. The box
        // places it again whenever its own layout changes.
        xAttachment->sendInitialUpdate();
    }
    if (y != nullptr)
    {
        yAttachment = std::make_unique<BrastokGUI::Widgets::ParameterLink> (*y, [this] (float value) {
            micY = value;
            place();
        });
        yAttachment->sendInitialUpdate();
    }
}

// Only stores the geometry and moves nothing; the caller follows it with place(). The area always
// spans two columns and two rows, and the code tells mouseDrag() which part of it holds speakers.
void Cab3DMic::setArea (juce::Rectangle<int> area, int code)
{
    areaX = (float) area.getX();
    areaY = (float) area.getY();
    areaWidth = (float) area.getWidth();
    areaHeight = (float) area.getHeight();
    layoutCode = code;
}

void Cab3DMic::place()
{
    const float w = (float) getWidth();
    // The parameters describe the capsule, not the component's corner. The capsule lies a quarter
    // of the width from the left and an eighth of the width from the top. With an area starting at
    // x 30 and 193 wide, micX 0.25 gives 30 + 48.25 - 15.75 = 62.5, so the left edge lands on 62.
    // mouseDrag() uses the same offsets in reverse, so the two must change together.
    setTopLeftPosition ((int) std::floor (areaX + micX * areaWidth - w / 4.0f), (int) std::floor (areaY + micY * areaHeight - w / 8.0f));
}

void Cab3DMic::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        makeMenu().showMenuAsync (juce::PopupMenu::Options());
        return;
    }

    dragger.startDraggingComponent (this, e);
    // Both gestures open together, and `dragging` makes sure each begin is matched by one end in
    // mouseUp(). Without both links the component still follows the mouse, but nothing is stored.
    if (xAttachment != nullptr && yAttachment != nullptr && ! dragging)
    {
        dragging = true;
        xAttachment->beginGesture();
        yAttachment->beginGesture();
    }
}

void Cab3DMic::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    // Kept so that an axis that leaves the speakers can be put back without undoing the other one.
    const auto old = getPosition();
    dragger.dragComponent (this, e, nullptr);

    // The capsule point must stay over the speakers the layout shows: an axis that would leave them
    // keeps its old value, the other one still moves.
    const float w = (float) getWidth();
    // Codes 1 and 3 show only the left column, codes 1 and 2 only the top row, so the limit on
    // that axis is half the area. With code 1 and an area starting at x 82 and 193 wide, the
    // capsule may go no further right than 178.5.
    const float rightLimit = areaX + ((layoutCode == 1 || layoutCode == 3) ? areaWidth / 2.0f : areaWidth);
    const float bottomLimit = areaY + ((layoutCode == 1 || layoutCode == 2) ? areaHeight / 2.0f : areaHeight);
    auto position = getPosition();

    float cx = (float) position.x + w / 4.0f;
    if (cx < areaX || cx > rightLimit)
    {
        position.x = old.x;
        cx = (float) position.x + w / 4.0f;
    }
    float cy = (float) position.y + w / 8.0f;
    if (cy < areaY || cy > bottomLimit)
    {
        position.y = old.y;
        cy = (float) position.y + w / 8.0f;
    }
    setTopLeftPosition (position);

    // cx and cy are computed before the first write because a write's callback moves the
    // component. The size test avoids dividing by zero before the box has been laid out. Values
    // stay fractions of the whole area even where only half of it is used: with code 1 a capsule
    // within the limits gives at most 0.5 on each axis.
    if (dragging && areaWidth > 0.0f && areaHeight > 0.0f)
    {
        // The parameters' callbacks place the microphone from the stored values.
        xAttachment->setValueAsPartOfGesture (juce::jmin (std::abs (cx - areaX) / areaWidth, 1.0f));
        yAttachment->setValueAsPartOfGesture (juce::jmin (std::abs (cy - areaY) / areaHeight, 1.0f));
    }
}

void Cab3DMic::mouseUp (const juce::MouseEvent&)
{
    // False after a press that only opened the menu, so no gesture is ended that was not begun.
    if (dragging)
    {
        dragging = false;
        xAttachment->endGesture();
        yAttachment->endGesture();
    }
}

void Cab3DMic::mouseDoubleClick (const juce::MouseEvent&)
{
    if (xAttachment != nullptr && yAttachment != nullptr)
    {
        // A quarter of the area on each axis is the centre of the first speaker, which every
        // layout with speakers shows, so this position suits them all.
        xAttachment->setValueAsCompleteGesture (0.25f);
        yAttachment->setValueAsCompleteGesture (0.25f);
    }
}

void Cab3DMic::paint (juce::Graphics& g)
{
    if (const auto& image = picture.get(); image.isValid())
        g.drawImage (image, getLocalBounds().toFloat());
}

juce::PopupMenu Cab3DMic::makeMenu()
{
    // Before the first rendering there is nothing to save.
    const bool rendered = processing->convolver.storedSampleRate.load() > 0.0f;
    juce::PopupMenu menu;
    menu.addItem (exportItemText, rendered, false, alive.guard ([this] { saveImpulseResponse(); }));
    return menu;
}

void Cab3DMic::saveImpulseResponse()
{
    const auto folder = juce::File (getAppDataFolder() + "Converted IRs/");
    // The folder has to exist for the chooser to start in it.
    folder.createDirectory();

    // The answer comes later, when the panel may be gone, hence the SafePointer. A path that is
    // not absolute, such as an empty one, writes nothing. The response is copied only then, so the
    // file holds what the convolver has at that moment and not what it had when the menu opened.
    saveFileChooser ("Convert 3D Cab To IR", folder.getFullPathName(), "*.wav",
                     [self = juce::Component::SafePointer<Cab3DMic> (this)] (juce::String path) {
                         if (self == nullptr || ! juce::File::isAbsolutePath (path))
                             return;
                         // One copy of the response and its rate, taken together under the convolver's lock.
                         float rate = 0.0f;
                         const auto impulse = self->processing->convolver.copyStoredImpulse (rate);
                         writeImpulseResponseWav (impulse, rate, juce::File (path));
                     },
                     dialogs != nullptr ? *dialogs : vandrel::nativeFileDialogs());
}

// Builds the whole WAV in memory first, so a failure while encoding leaves the target file
// untouched. Returns false for an empty response, a rate that is not usable, or a failed write.
bool writeImpulseResponseWav (const juce::AudioBuffer<float>& impulse, float rate, const juce::File& target)
{
    // isfinite comes before the cast because converting NaN or infinity to int is undefined. The
    // rate is cut to a whole number, so 0.5 Hz counts as 0 and is refused.
    if (impulse.getNumChannels() < 1 || impulse.getNumSamples() < 1 || ! std::isfinite (rate) || (int) rate < 1)
        return false;

    juce::MemoryBlock bytes;
    {
        // The inner scope matters: the writer completes the header and releases its stream when it
        // is destroyed, so `bytes` is complete only after the closing brace. At 32 bits JUCE
        // writes floating-point samples, so peaks above 1 are kept.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), (double) (int) rate, (unsigned int) impulse.getNumChannels(),
                                 32, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (impulse, 0, impulse.getNumSamples()))
            return false;
    }
    // The whole file is replaced: a second save under the same name gives one file, not two joined.
    return vandrel::replaceFileContent (target, bytes.getData(), bytes.getSize());
}

//==============================================================================
Cab3DBox::Cab3DBox (Cab3DDSP::Cab3DInternalProcessor& s) : state (s), mic (s.processing)
{
    addAndMakeVisible (busy);
    busy.bar.setPercentageDisplay (false);
    // The rings and the microphone are added hidden and stay so until the first layout arrives in
    // timerCallback(); until then only the busy display shows. The microphone is added last so
    // that it lies above the rings.
    for (int i = 0; i < 4; ++i)
        addChildComponent (speakers.add (new Cab3DSpeaker()));
    addChildComponent (mic);
}

Cab3DBox::~Cab3DBox()
{
    stopTimer();
}

bool Cab3DBox::speakerShown (int index, int code) noexcept
{
    // The rings form a grid of two columns. Code 3 shows 0 and 2, two speakers stacked in the left
    // column; code 2 shows 0 and 1 side by side; 4 or more shows all four.
    return index < code && ! (index == 1 && code == 3);
}

void Cab3DBox::resized()
{
    const int w = getWidth(), h = getHeight();
    busy.setBounds (w / 2 - w / 8, h / 2 - w / 8, w / 4, w / 4);

    // The fractions place the speaker area inside the box, less a margin of 8 pixels on each side.
    // A box of 254 x 278 gives a full size of 209 x 198 and an area of 193 x 182 at (30, 50). The
    // minimum of 16 keeps the area from going negative in a tiny box.
    const int fullWidth = (int) std::floor (0.82509506 * w);
    const int fullHeight = (int) std::floor (0.7137901 * h);
    const int aw = juce::jmax (fullWidth, 16) - 16;
    const int ah = juce::jmax (fullHeight, 16) - 16;
    int x = (int) std::floor (0.08745247 * w) + 8;
    int y = (int) std::floor (0.15351258 * h) + 8;
    // A single column sits in the left half of the area, so moving the area right by a quarter
    // centres it. In the example x goes from 30 to 82.
    if (layoutCode == 1 || layoutCode == 3)
        x += fullWidth / 4;
    // A single row moves down by half the full height, into the lower half of the box. In the
    // example y goes from 50 to 149.
    if (layoutCode == 1 || layoutCode == 2)
        y += fullHeight / 2;
    speakerArea = { x, y, aw, ah };

    // place() reads the stored area, so it has to come second.
    mic.setArea (speakerArea, layoutCode);
    mic.place();

    // Each ring is a square 8 pixels smaller than half the area's height, centred in its column.
    // In the 254 x 278 example with four speakers the side is 83, the columns start at x 37 and
    // 133 and the rows at y 54 and 145.
    const int side = juce::jmax (ah / 2, 8) - 8;
    const int x0 = (juce::jmax (aw / 2, 8) - 8) / 2 - side / 2 + x + 4;
    const int y0 = y + 4;
    for (int i = 0; i < speakers.size(); ++i)
        speakers[i]->setBounds (x0 + (i % 2) * (aw / 2), y0 + (i / 2) * (ah / 2), side, side);
}

void Cab3DBox::timerCallback()
{
    auto& processing = state.processing;
    // Reading and clearing in one step means a cabinet installed after this line raises the flag
    // again and is handled at the next tick.
    if (! processing.layoutChanged.exchange (false))
        return;

    const float opacity = processing.getPackName() == "MUTZEL AMP" ? 0.28f : 0.16f;
    layoutCode = processing.speakerCount.load();
    for (int i = 0; i < speakers.size(); ++i)
    {
        speakers[i]->opacity = opacity;
        speakers[i]->setVisible (speakerShown (i, layoutCode));
    }
    mic.setVisible (true);
    busy.setVisible (false);
    ready = true;
    // Called directly because the box's own bounds have not changed, so JUCE would not call it,
    // yet the new layout code moves the area, the rings and the microphone.
    resized();
    repaint();
}

void Cab3DBox::paint (juce::Graphics& g)
{
    if (! ready)
        return;

    // Taking the flag fetches the picture once per cabinet and not on every repaint. Because of
    // the `ready` test above, the flag stays raised until the first layout has been handled.
    if (state.processing.cabinetValid.exchange (false))
        picture = state.processing.getLayout().picture.get (pictureBudgetOf (*this));

    // Each axis has its own scale, so the picture fills the box even when the proportions differ.
    // The speaker fractions in resized() rely on that.
    if (picture.isValid())
        g.drawImageTransformed (picture, juce::AffineTransform::scale ((float) getWidth() / (float) picture.getWidth(),
                                                                       (float) getHeight() / (float) picture.getHeight()));
}

//==============================================================================
MicSelectorItem::MicSelectorItem (const juce::String& itemName, std::function<void (juce::String)> action)
    : clickAction (std::move (action)), imageStem (itemName.removeCharacters (" ")), name (itemName)
{
    updateImage();
}

void MicSelectorItem::mouseDown (const juce::MouseEvent&)
{
    if (clickAction)
        clickAction (name);
}

void MicSelectorItem::updateImage()
{
    // "Condenser U47F" has the stem "CondenserU47F" and so asks for "CondenserU47FStraight.png" or
    // "CondenserU47FAngled.png". A new microphone name needs both pictures under this scheme.
    picture = EmbeddedPicture (imageStem + (angled ? "Angled.png" : "Straight.png"));
}

void MicSelectorItem::paint (juce::Graphics& g)
{
    const int iw = getWidth() - 8, ih = getHeight() - 8;
    // Straight pictures are shifted right by a quarter of their width, angled ones start at the
    // left unless the name is in the list above. An entry 84 wide draws its picture 56 wide, at x
    // 28 with the shift and at x 14 without.
    const int offset = (angled && ! keepsOffsetWhenAngled (name)) ? 0 : (int) std::floor (0.25 * (iw - 20));

    if (const auto& image = picture.get(); image.isValid())
        g.drawImage (image, juce::Rectangle<int> (14 + offset, 8, iw - 20, ih - 20).toFloat());

    const juce::Rectangle<float> frame (4.0f, 0.0f, (float) iw, (float) ih);
    // The cast selects the overload that takes 0 to 255; the other one expects a float from 0 to
    // 1.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (selected ? 0x29 : 0x1A)));
    g.fillRoundedRectangle (frame, 4.0f);
    if (selected)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x26));
        g.drawRoundedRectangle (frame, 4.0f, 2.0f);
    }

    // The whole name: the longest ("Condenser U47F") narrows its letters a little rather than lose its end.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xB2));
    g.setFont (nameFont());
    g.drawFittedText (name, nameBounds(), juce::Justification::centred, 1, narrowestName);
}

juce::Rectangle<int> MicSelectorItem::nameBounds() const noexcept
{
    // A strip of 22 pixels along the bottom of the frame. An entry of 84 x 84 gives (6, 54, 72,
    // 22).
    const int iw = getWidth() - 8, ih = getHeight() - 8;
    return juce::Rectangle<int> (4, ih - 22, iw, 22).reduced (2, 0);
}

//==============================================================================
MicSelector::MicSelector (Cab3DMic& microphone) : mic (&microphone)
{
    // An entry's position in this list is the value of the "mic" parameter, so the order of the
    // names decides what a stored value selects.
    for (const auto& name : GearNames::cabMicNames())
    {
        auto* item = items.add (new MicSelectorItem (name, [this] (juce::String n) { select (n); }));
        // Only a starting mark; the parameter's first update in setParameter() replaces it.
        item->selected = name == "Dynamic 57V";
        list.addAndMakeVisible (item);
    }
    // false: the viewport must not delete the list, which is a member of this class.
    viewport.setViewedComponent (&list, false);
    // Both bars are hidden, but the third argument still allows vertical scrolling with the wheel.
    viewport.setScrollBarsShown (false, false, true, false);
    addAndMakeVisible (viewport);
}

MicSelector::~MicSelector()
{
    // The links go first because their callbacks use the entries.
    micAttachment.reset();
    is45Attachment.reset();
}

void MicSelector::resized()
{
    viewport.setBounds (getLocalBounds().reduced (4));
    const int side = juce::jmax (0, (int) std::floor (viewport.getWidth() * 0.9));
    for (int i = 0; i < items.size(); ++i)
        items[i]->setBounds (0, i * side, side, side);
    // The entries are placed before this line because the list's height is the bottom of the last
    // one.
    list.setSize (getWidth(), items.isEmpty() ? 0 : items.getLast()->getBottom());
}

void MicSelector::setParameter (juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;
    micAttachment = std::make_unique<BrastokGUI::Widgets::ParameterLink> (*parameter, [this] (float value) { micChanged (value); });
    micAttachment->sendInitialUpdate();
}

void MicSelector::setParameter45 (juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;
    is45Attachment = std::make_unique<BrastokGUI::Widgets::ParameterLink> (*parameter, [this] (float value) { angleChanged (value); });
    is45Attachment->sendInitialUpdate();
}

// Marks the entry for a parameter value and hands its picture to the microphone on the stage. A
// value outside the list leaves no entry marked and the microphone keeps its last picture.
void MicSelector::micChanged (float value)
{
    selectedIndex = (int) value;
    for (int i = 0; i < items.size(); ++i)
    {
        items[i]->selected = i == selectedIndex;
        // Every entry is refreshed, not just the selected one, because angleChanged() relies on
        // this call to swap all the pictures.
        items[i]->updateImage();
    }
    if (auto* item = items[selectedIndex])
    {
        mic->picture = item->picture.get();
        mic->repaint();
    }
    for (auto* item : items)
        item->repaint();
}

void MicSelector::angleChanged (float value)
{
    is45 = value != 0.0f;
    for (auto* item : items)
        item->angled = is45;
    // Runs the selection again with the same index, which reloads the pictures for the new angle
    // and passes the selected one to the microphone.
    micChanged ((float) selectedIndex);
}

void MicSelector::select (const juce::String& name)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->name == name)
        {
            // Only the parameter is written; the mark moves when its callback reaches
            // micChanged(). Clicks and the arrow buttons both come through here, so the list
            // follows automation in the same way.
            if (micAttachment != nullptr)
                micAttachment->setValueAsCompleteGesture ((float) i);
            return;
        }
}

void MicSelector::stepSelection (bool forward)
{
    if (items.isEmpty())
        return;

    int next;
    // Wraps at both ends: with ten entries, forward from 9 goes to 0 and backward from 0 goes to
    // 9. The limit below covers an index beyond the list, where stepping back from 20 would
    // otherwise ask for entry 19.
    if (forward)
        next = selectedIndex + 1 >= items.size() ? 0 : selectedIndex + 1;
    else
        next = selectedIndex <= 0 ? items.size() - 1 : selectedIndex - 1;
    select (items[juce::jlimit (0, items.size() - 1, next)]->name);
}

//==============================================================================
Cab3DComponent::Cab3DComponent (Cab3DDSP::Cab3DInternalProcessor& s)
    : vandrel::FileDropHover (static_cast<juce::Component&> (*this)), state (s), stage (s)
{
    // One mode per knob, in the order the bindings below give them: distance, room, highpass,
    // lowpass, pan, impact, level. resized() counts on the same order for the caption widths.
    constexpr int arcModes[] = { 0, 0, 0, 2, 1, 0, 1 };
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i].arcMode = arcModes[i];

    impactAlgorithm.setItems ("IMPACT I;IMPACT II;IMPACT III;IMPACT IV;IMPACT V;IMPACT VI");
    roomAlgorithm.setItems ("Empty Garage;Untreated Room;Cave;Drum Room;Bath;Concert Hall;Subway;Old Factory");
    modelVersion.setItems ("v2;v1;v3");
    for (auto* list : { &impactAlgorithm, &roomAlgorithm, &modelVersion })
        list->setImages ("DownIcon.png", {}, 2, 0, 0, 2, 0.7f);

    nextMicButton.onClick = [this] { micSelector.stepSelection (true); };
    previousMicButton.onClick = [this] { micSelector.stepSelection (false); };
    downloadButton.onClick = [this] { sendToSlot ("cabCallDownloads"); };
    irButton.onClick = [this] { sendToSlot ("setIR"); };

    addAndMakeVisible (stage);
    for (auto& knob : knobs)
        addAndMakeVisible (knob);
    for (auto& caption : captions)
        addAndMakeVisible (caption);
    addAndMakeVisible (micSelector);
    for (auto* list : { &impactAlgorithm, &roomAlgorithm, &modelVersion })
        addAndMakeVisible (list);
    for (auto* button : { &is45Button, &phaseButton, &nextMicButton, &previousMicButton, &downloadButton, &irButton })
        addAndMakeVisible (button);

    stage.mic.setParameters (parameterOf (state, "x"), parameterOf (state, "y"));
    micSelector.setParameter (parameterOf (state, "mic"));
    bind (is45Button, state, "is45");
    bind (phaseButton, state, "phase");
    bind (modelVersion, state, "legacy");
    // "is45" has two followers: the button that toggles it and the list, which swaps its pictures.
    micSelector.setParameter45 (parameterOf (state, "is45"));
    bind (knobs[1], state, "room");
    bind (roomAlgorithm, state, "roomalgo");
    bind (knobs[6], state, "level");
    bind (knobs[2], state, "highpass");
    bind (knobs[3], state, "lowpass");
    bind (knobs[4], state, "pan");
    bind (knobs[5], state, "impact");
    bind (knobs[0], state, "distance");
    bind (impactAlgorithm, state, "impactalgo");

    // The cabinet's callback may come from any thread: it only posts a repaint.
    state.panelCallback = [this] { messageSide.post ([this] { stage.repaint(); }); };

    stage.startTimer (33);
    // A cabinet that finished loading before the panel existed shows at once.
    stage.timerCallback();
}

Cab3DComponent::~Cab3DComponent()
{
    messageSide.revoke();
    // The processor holds a lambda that captures this panel, so it has to be emptied before the
    // panel goes.
    state.panelCallback = nullptr;
    stage.stopTimer();
}

void Cab3DComponent::sendToSlot (const juce::String& message)
{
    // The message goes to the nearest enclosing Background; a panel that has none above it drops
    // the message.
    if (auto* background = findParentComponentOfClass<BrastokGUI::Widgets::Background>())
        background->handleMessage (message, true);
}

void Cab3DComponent::resized()
{
    const int w = getWidth(), h = getHeight();

    // The stage keeps its 254 x 278 size whatever the panel's size, and is centred in the width
    // left of the 96 pixels kept for the microphone column.
    stage.setBounds ((w - 96) / 2 - 127, 40, 254, 278);
    impactAlgorithm.setBounds (28, 8, 112, 28); // wide enough for "IMPACT III" beside its arrow
    roomAlgorithm.setBounds (144, 8, 132, 28);
    phaseButton.setBounds (280, 8, 24, 28);
    irButton.setBounds (0, 8, 24, 28);
    downloadButton.setBounds (0, 36, 24, 28);
    modelVersion.setBounds (w - 96, 8, 50, 28);
    is45Button.setBounds (w - 42, 8, 24, 28);
    micSelector.setBounds (w - 104, 33, 102, h - 123);
    previousMicButton.setBounds (w - 96, h - 93, 35, 28);
    nextMicButton.setBounds (w - 53, h - 93, 35, 28);

    // Seven equal cells for the knobs. At a panel width of 716 a cell is 100 wide, and knob 2
    // starts at 200 + 50 - 11 = 239.
    const int cell = (w - 16) / 7;
    for (int i = 0; i < 7; ++i)
    {
        const auto knob = juce::Rectangle<int> (i * cell + cell / 2 - 11, h - 57, 39, 43);
        knobs[(size_t) i].setBounds (knob);

        // "DISTANCE" is 24 pixels wider than its knob, "LEVEL" as wide, the others 8 pixels wider.
        const int extra = i == 0 ? 24 : (i == 6 ? 0 : 8);
        // Half the extra width goes to each side, so a caption stays centred under its knob: the
        // first is 63 wide and starts 12 pixels further left. It overlaps the bottom 8 pixels of
        // the knob.
        captions[(size_t) i].setBounds (knob.getX() - extra / 2, knob.getBottom() - 8, knob.getWidth() + extra, 26);
    }
}

void Cab3DComponent::paintOverChildren (juce::Graphics& g)
{
    // While a file hovers, the hint takes the place of any message from an earlier drop.
    if (dragHover)
    {
        paintDropHint (g, getLocalBounds(), "Drag a .zqcabpacknew to install 3D Cab Packs", false);
        return;
    }
    if (dropMessage.isEmpty())
        return;
    const auto area = getLocalBounds().withSizeKeepingCentre (getWidth(), 96);
    g.setColour (juce::Colour (0xE0000000));
    g.fillRoundedRectangle (area.reduced (1).toFloat(), 4.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (18.0f));
    g.drawFittedText (dropMessage, area.reduced (12, 6), juce::Justification::centred, 3);
}

void Cab3DComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first file counts; the editor decides what it installs and says why it did not.
    const auto file = takeDrop (files);
    if (! file)
        return;
    auto* editor = findParentComponentOfClass<BrastokGUI::Widgets::MainEditor>();
    // Outside an editor the text is empty, which clears an older message instead of showing a new
    // one.
    showDropMessage (editor != nullptr ? editor->installCabPack (file->getFullPathName()) : juce::String());
}

void Cab3DComponent::showDropMessage (const juce::String& message)
{
    dropMessage = message;
    repaint();
    // The message goes by itself after a while, or at the next click on the panel.
    dropMessageTimer.onTimeout = [this] { showDropMessage ({}); };
    // The timeout calls this method with an empty text and so stops the timer after one run. A
    // second message restarts it and gets the full time.
    if (message.isEmpty())
        dropMessageTimer.stopTimer();
    else
        dropMessageTimer.startTimer (dropMessageMs);
}

void Cab3DComponent::mouseDown (const juce::MouseEvent&)
{
    // Presses on the knobs, lists and buttons go to those widgets, so only a press on the bare
    // panel clears the message early.
    if (dropMessage.isNotEmpty())
        showDropMessage ({});
}
