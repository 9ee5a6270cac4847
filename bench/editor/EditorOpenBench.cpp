// The message thread's CPU time of opening the editor as a host does: the processor exists and plays
// its default rig, then the editor is made, put in a window of its own on the display and shown, and the
// message loop runs until the editor has built its panels and painted. "editor_open/first" is the first
// editor of the process (it pays what is done once per process), "editor_open/later" an editor opened after
// the previous one was closed. The time reported is the message thread's CPU time (manual time), not wall
// time: a loaded machine stretches the wait but not the work.
//
//   bench_editor_open [--pack FILE] [benchmark flags]
//
// The processor runs in a fresh pair of user folders holding the graphics pack: FILE, or by default the
// pack installed in the user's shared data folder (./run.sh installs it). Needs a display
// (xvfb-run -a -s "-screen 0 1920x1200x24"). compare-editor-open.sh runs this program of two builds in
// turn (this tree and a base commit) and prints the ratio of the two.

#include "core/FolderPaths.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tests/support/TestFolders.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace
{
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

void pumpMessages (double milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) milliseconds);
}

struct Session
{
    RadeRedavuvo2AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

Session* session = nullptr;

// Runs the message loop until the message thread goes quiet (a 50 ms stretch using under 5 ms of its
// CPU, after at least 250 ms: the slots' timers have built the panels), then paints what is still
// pending. Stops after 10 s whatever happens.
void settle()
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (;;)
    {
        const double cpu = threadCpuSeconds();
        pumpMessages (50);
        const double now = juce::Time::getMillisecondCounterHiRes();
        if ((now - start >= 250.0 && threadCpuSeconds() - cpu < 0.005) || now - start > 10000.0)
            break;
    }
    if (auto* peer = session->editor->getPeer())
        peer->performAnyPendingRepaintsNow();
}

// [message thread] Opens the editor in a window as a host would; returns the message thread's CPU seconds.
double openEditor()
{
    const double start = threadCpuSeconds();
    session->editor.reset (session->processor.createEditorIfNeeded());
    session->editor->setTopLeftPosition (40, 40);
    session->editor->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    session->editor->setVisible (true);
    settle();
    return threadCpuSeconds() - start;
}

void closeEditor()
{
    session->editor.reset();
    pumpMessages (200);
}


void firstOpen (benchmark::State& state)
{
    for (auto _ : state)
    {
        if (session->editor != nullptr)
        {
            state.SkipWithError ("an editor was opened before");
            break;
        }
        state.SetIterationTime (openEditor());
        closeEditor();
    }
}

void laterOpen (benchmark::State& state)
{
    if (session->editor == nullptr)
    {
        openEditor(); // the first one of the process, when the first benchmark was filtered out
        closeEditor();
    }
    for (auto _ : state)
    {
        state.SetIterationTime (openEditor());
        closeEditor();
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    juce::File pack;
    for (int i = 1; i < argc; ++i)
    {
        if (juce::String (argv[i]) == "--pack" && i + 1 < argc)
            pack = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
        else
        {
            std::fprintf (stderr, "usage: bench_editor_open [--pack FILE] [benchmark flags]\n");
            return 2;
        }
    }
    if (pack == juce::File())
        pack = juce::File (getDataFolder()).getChildFile ("newgfx.dat");
    if (! pack.existsAsFile())
    {
        std::fprintf (stderr, "bench_editor_open: no graphics pack at %s (./run.sh installs one, or give --pack)\n",
                      pack.getFullPathName().toRawUTF8());
        return 1;
    }

    // As a plug-in host: X errors are reported, not fatal (the editor's window asks for properties a window
    // manager would make, and the test display runs none), and the framework's message thread runs before
    // the plug-in is instantiated.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    juce::ScopedJuceInitialiser_GUI gui;
    vandrel::test::ScopedXdgFolders folders;
    juce::File (getDataFolder()).createDirectory();
    if (! pack.copyFileTo (juce::File (getDataFolder()).getChildFile ("newgfx.dat")))
    {
        std::fprintf (stderr, "bench_editor_open: cannot copy the graphics pack\n");
        return 1;
    }

    int status = 0;
    {
        RadeRedavuvo2AudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, 48000.0, 64);
        processor.prepareToPlay (48000.0, 64);
        for (int i = 0; i < 400 && ! processor.isGearSettled(); ++i)
            pumpMessages (5);
        pumpMessages (200);

        Session s { processor, nullptr };
        session = &s;
        benchmark::RegisterBenchmark ("editor_open/first", firstOpen)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("editor_open/later", laterOpen)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        s.editor.reset();
        session = nullptr;
        processor.releaseResources();
    }
    return status;
}
