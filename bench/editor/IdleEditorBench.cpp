// What an idle open editor costs: the standalone application of this build with its window open on the amp
// view, nothing moving, beside Guitarix's standalone application left alone the same way.
//
//   bench_editor_idle [--seconds S] [--settle S] [--pack FILE] [--standalone BINARY] [--no-peer]
//
// Each program runs in a fresh home (our graphics pack in its shared data folder) against a JACK server of
// the bench's own on its dummy back end (48 kHz, 256-sample periods, paced by the clock as a sound card is):
// our standalone plays through ALSA's JACK plug-in, Guitarix is a JACK client. After its window shows and
// S settle seconds (default 8) pass, S seconds (default 10) are measured from /proc: every thread's
// wake-ups (voluntary context switches) per second and CPU, and the process's CPU as a share of one core,
// with and without its audio threads (the sound the program plays, not what its window costs). Needs a
// display (xvfb-run -a -s "-screen 0 1920x1200x24"), jackd (package jackd2) and, for the peer, guitarix.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
struct ThreadSample
{
    juce::String name;
    long long wakes = 0, switches = 0;
    double cpu = 0.0;       // seconds
    bool realTime = false;  // scheduled FIFO or round-robin
};

// Every thread of process `pid` now, by thread id.
std::map<int, ThreadSample> sampleThreads (int pid)
{
    std::map<int, ThreadSample> threads;
    const double tick = (double) sysconf (_SC_CLK_TCK);
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/task"), false, "*",
                                                            juce::File::findDirectories))
    {
        const auto folder = entry.getFile();
        ThreadSample t;
        t.name = folder.getChildFile ("comm").loadFileAsString().trim();
        for (const auto& line : juce::StringArray::fromLines (folder.getChildFile ("status").loadFileAsString()))
        {
            if (line.startsWith ("voluntary_ctxt_switches:"))
                t.wakes = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
            else if (line.startsWith ("nonvoluntary_ctxt_switches:"))
                t.switches = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        }
        // Fields 14 and 15 (user and system time) come after the name, which is in parentheses.
        const auto stat = folder.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (stat, " ", "");
        if (fields.size() > 13)
            t.cpu = (double) (fields[12].getLargeIntValue() + fields[13].getLargeIntValue()) / tick;
        // Field 41, the scheduling policy: 1 SCHED_FIFO, 2 SCHED_RR.
        if (fields.size() > 39)
            t.realTime = fields[39].getIntValue() == 1 || fields[39].getIntValue() == 2;
        threads[folder.getFileName().getIntValue()] = t;
    }
    return threads;
}

// Whether a thread plays the sound: JUCE's ALSA thread, the JACK client's process thread, and any thread
// scheduled in real time (the JACK library's threads inside a client, which carry the program's name).
bool isAudioThread (const ThreadSample& t)
{
    const auto& name = t.name;
    return t.realTime || name.containsIgnoreCase ("alsa") || name.containsIgnoreCase ("audio") || name.containsIgnoreCase ("jack")
           || name.containsIgnoreCase ("rt_");
}

struct Measured
{
    bool ran = false;
    double cpuShare = 0.0, cpuShareWithoutAudio = 0.0;
    double wakesPerSecond = 0.0, wakesWithoutAudio = 0.0;
};

// Measures `pid` over `seconds`, prints one row per thread that woke or ran, returns the totals.
Measured measure (const char* title, int pid, double seconds)
{
    const auto before = sampleThreads (pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    const auto after = sampleThreads (pid);
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    Measured m;
    m.ran = ! after.empty();
    struct Row
    {
        juce::String name;
        double wakes, cpu;
    };
    std::vector<Row> rows;
    for (const auto& [id, t] : after)
    {
        const auto old = before.find (id);
        const double wakes = (double) (t.wakes - (old != before.end() ? old->second.wakes : 0)) / elapsed;
        const double cpu = (t.cpu - (old != before.end() ? old->second.cpu : 0.0)) / elapsed;
        m.wakesPerSecond += wakes;
        m.cpuShare += cpu;
        if (! isAudioThread (t))
        {
            m.wakesWithoutAudio += wakes;
            m.cpuShareWithoutAudio += cpu;
        }
        if (wakes > 0.0 || cpu > 0.0)
            rows.push_back ({ t.name + (isAudioThread (t) ? " (audio)" : ""), wakes, cpu });
    }
    std::sort (rows.begin(), rows.end(), [] (const Row& a, const Row& b) { return a.wakes > b.wakes; });
    std::printf ("%s, %.1f s:\n", title, elapsed);
    std::printf ("  %-34s %12s %10s\n", "thread", "wake-ups/s", "CPU %");
    for (const auto& r : rows)
        std::printf ("  %-34s %12.1f %10.2f\n", r.name.toRawUTF8(), r.wakes, 100.0 * r.cpu);
    std::printf ("  %-34s %12.1f %10.2f\n", "process", m.wakesPerSecond, 100.0 * m.cpuShare);
    std::printf ("  %-34s %12.1f %10.2f\n", "process without audio threads", m.wakesWithoutAudio, 100.0 * m.cpuShareWithoutAudio);
    return m;
}

// A program started with an environment of its own; stopped (SIGTERM, then SIGKILL) when this goes.
class Program
{
public:
    Program (const juce::StringArray& arguments, const std::vector<std::pair<juce::String, juce::String>>& environment,
             const juce::File& log)
    {
        pid = ::fork();
        if (pid != 0)
            return;
        for (const auto& [key, value] : environment)
            ::setenv (key.toRawUTF8(), value.toRawUTF8(), 1);
        if (log != juce::File())
        {
            const int fd = ::open (log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
            {
                ::dup2 (fd, 1);
                ::dup2 (fd, 2);
            }
        }
        std::vector<char*> argv;
        for (const auto& a : arguments)
            argv.push_back (strdup (a.toRawUTF8()));
        argv.push_back (nullptr);
        ::execvp (argv[0], argv.data());
        std::_Exit (127);
    }

    ~Program()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        for (int i = 0; i < 50 && ! exited(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        if (! exited())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool exited()
    {
        if (done)
            return true;
        done = ::waitpid (pid, nullptr, WNOHANG) == pid;
        return done;
    }

    int pid = -1;

private:
    bool done = false;
};

juce::String which (const juce::String& program)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", ""), ":", ""))
        if (auto f = juce::File (folder).getChildFile (program); f.existsAsFile())
            return f.getFullPathName();
    return {};
}

// Waits until the program's threads stop coming and going and `seconds` have passed; false if it ended.
bool settle (Program& program, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (program.exited())
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }
    return ! program.exited();
}
} // namespace

int main (int argc, char** argv)
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    double seconds = 10.0, settleSeconds = 8.0;
    bool peer = true;
    juce::String standalone = VANDREL_STANDALONE_BINARY;
    juce::File pack (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Brastok/VandrelData/newgfx.dat"));
    if (const char* data = std::getenv ("XDG_DATA_HOME"); data != nullptr && *data != 0)
        pack = juce::File (juce::String::fromUTF8 (data)).getChildFile ("Brastok/VandrelData/newgfx.dat");
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue)
            seconds = juce::jlimit (1.0, 120.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--settle" && hasValue)
            settleSeconds = juce::jlimit (1.0, 120.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--pack" && hasValue)
            pack = cwd.getChildFile (juce::String::fromUTF8 (argv[++i]));
        else if (arg == "--standalone" && hasValue)
            standalone = cwd.getChildFile (juce::String::fromUTF8 (argv[++i])).getFullPathName();
        else if (arg == "--no-peer")
            peer = false;
        else
        {
            std::fprintf (stderr, "usage: %s [--seconds S] [--settle S] [--pack FILE] [--standalone BINARY] [--no-peer]\n", argv[0]);
            return 2;
        }
    }
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", "").isEmpty())
    {
        std::fprintf (stderr, "no display (run under xvfb-run -a -s \"-screen 0 1920x1200x24\")\n");
        return 1;
    }
    const auto jackd = which ("jackd");
    if (jackd.isEmpty())
    {
        std::fprintf (stderr, "no jackd (package jackd2)\n");
        return 1;
    }

    const auto home = juce::File::createTempFile ("editor-idle-bench");
    home.getChildFile ("data/Brastok/VandrelData").createDirectory();
    home.getChildFile ("config").createDirectory();
    if (pack.existsAsFile())
        pack.copyFileTo (home.getChildFile ("data/Brastok/VandrelData/newgfx.dat"));
    else
        std::printf ("no graphics pack at %s: panels without pictures\n", pack.getFullPathName().toRawUTF8());

    // A JACK server of the bench's own, by name, so that no other server on the machine is touched.
    const juce::String server = "vandrel-idle-" + juce::String ((int) ::getpid());
    const std::vector<std::pair<juce::String, juce::String>> environment {
        { "HOME", home.getFullPathName() },
        { "XDG_DATA_HOME", home.getChildFile ("data").getFullPathName() },
        { "XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName() },
        { "JACK_DEFAULT_SERVER", server },
        { "JACK_NO_AUDIO_RESERVATION", "1" },
    };
    for (const auto& [key, value] : environment)
        ::setenv (key.toRawUTF8(), value.toRawUTF8(), 1);
    Program jack ({ jackd, "-n", server, "-d", "dummy", "-r", "48000", "-p", "256" }, environment, home.getChildFile ("jackd.log"));
    std::this_thread::sleep_for (std::chrono::seconds (2));
    if (jack.exited())
    {
        std::printf ("jackd did not start: %s\n", home.getChildFile ("jackd.log").loadFileAsString().toRawUTF8());
        return 1;
    }

    // Our standalone plays through ALSA's JACK device (its PCM "jack"), the input muted as at a first start.
    const juce::String settings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
        "  <VALUE name=\"audioSetup\">\n"
        "    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"JACK Audio Connection Kit\" audioInputDeviceName=\"JACK Audio Connection Kit\" audioDeviceRate=\"48000.0\""
        " audioDeviceBufferSize=\"256\"/>\n"
        "  </VALUE>\n</PROPERTIES>\n";
    home.getChildFile ("config/Vandrel.settings").replaceWithText (settings);

    Measured ours, theirs;
    {
        Program app ({ standalone }, environment, home.getChildFile ("vandrel.log"));
        if (settle (app, settleSeconds))
            ours = measure ("Vandrel standalone, amp view, idle", app.pid, seconds);
        else
            std::printf ("the standalone ended early:\n%s\n", home.getChildFile ("vandrel.log").loadFileAsString().toRawUTF8());
    }
    if (peer)
    {
        const auto guitarix = which ("guitarix");
        if (guitarix.isEmpty())
            std::printf ("no guitarix (Debian's package guitarix): the peer is left out\n");
        else
        {
            Program app ({ guitarix }, environment, home.getChildFile ("guitarix.log"));
            if (settle (app, settleSeconds))
                theirs = measure ("Guitarix standalone, idle", app.pid, seconds);
            else
                std::printf ("guitarix ended early:\n%s\n", home.getChildFile ("guitarix.log").loadFileAsString().toRawUTF8());
        }
    }
    if (ours.ran && theirs.ran)
        std::printf ("Vandrel / Guitarix: CPU %.2f (without audio threads %.2f), wake-ups %.2f (without audio threads %.2f)\n",
                     ours.cpuShare / theirs.cpuShare, ours.cpuShareWithoutAudio / theirs.cpuShareWithoutAudio,
                     ours.wakesPerSecond / theirs.wakesPerSecond, ours.wakesWithoutAudio / theirs.wakesWithoutAudio);
    home.deleteRecursively();
    return 0;
}
