/*
 * Runs the cabinet downloader against a small HTTP server inside the test process and checks
 * status text, progress, the files left on disk and the requests the server saw. The fixture makes
 * a temporary folder tree, `open` points a fresh component at the server, and a click or
 * `getCabs()` starts the sequence: one request for the list of names, then one per pack to fetch.
 * Server handlers run beside the test thread, so what both touch is atomic, and results are
 * awaited by pumping the message loop. Some tests skip the sequence and use a bare `Downloader` or
 * a component without a server.
 */
#include "cabinet/CabDownloader.h"
#include "tests/cabinet/LocalHttpServer.h"
#include "tests/support/CostMeter.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

using vandrel::test::LocalHttpServer;
using vandrel::test::pumpUntil;

namespace
{
// The name is part of the content, so a pack stored under another pack's name would not compare
// equal. "B.zqcabpacknew" gives 5 + 14 + 1 + 70000 = 70020 bytes, which stays below the
// 100000-byte limit used further down.
juce::MemoryBlock packBytes (const juce::String& name)
{
    const auto text = "pack " + name + " " + juce::String::repeatedString ("x", 70000); // more than one read
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// The form fields of a body, decoded.
std::map<juce::String, juce::String> formFields (const juce::String& body)
{
    // Splitting comes before decoding, so an escaped "&" or "=" stays inside its value:
    // "mail=a%26b%3Dc" is one field, while an unescaped "mail=a&b=c" gives two. A name that occurs
    // twice keeps its last value.
    std::map<juce::String, juce::String> fields;
    juce::StringArray pairs;
    pairs.addTokens (body, "&", "");
    for (const auto& pair : pairs)
        fields[juce::URL::removeEscapeChars (pair.upToFirstOccurrenceOf ("=", false, false))]
            = juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false));
    return fields;
}

// Member order matters here: JUCE is initialised before the component can exist and shut down
// after it is gone, and both folders are derived from `root`, which must come before them.
struct CabDownloaderTest : ::testing::Test
{
    CabDownloaderTest()
    {
        // Creates the missing parents too, so `root` and "user" come into being with this call.
        folder.createDirectory();
        outside.createDirectory();
    }

    ~CabDownloaderTest() override
    {
        // The component goes first: its `onComplete` uses this fixture, whose counter would
        // otherwise be destroyed before it, and a running download could still write into the tree
        // being deleted.
        downloader.reset();
        root.deleteRecursively();
    }

    // A downloader as the editor sets it up, pointed at `server`'s "/cabdata/".
    void open (LocalHttpServer& server, const juce::String& mail = "u@x")
    {
        // Replaces any earlier component. Nothing is requested yet; that takes a click or
        // `getCabs()`, so a test can still change fields after this call.
        downloader = std::make_unique<CabDownloader>();
        downloader->setSize (550, 330);
        downloader->email = mail;
        downloader->folder = folder.getFullPathName() + "/";
        downloader->serviceUrl = server.url ("/cabdata/");
        downloader->status = "Download & Install 3D Cabs for " + mail;
        downloader->onComplete = [this] { ++completions; };
    }

    // The whole text must match, and a status that comes and goes between two polls can be missed.
    // Tests that look for a passing status therefore hold the server's answer back.
    bool waitForStatus (const juce::String& text, int timeoutMs = 20000)
    {
        return pumpUntil ([&] { return downloader->getStatus() == text; }, timeoutMs);
    }

    // Says that the sequence has ended, not that any pack was installed: the same text appears
    // when packs fail. Tests check the folder and the completion count separately.
    bool finished() { return waitForStatus ("Finished downloading 3D Cabs"); }

    // The folder's file names, hidden ones included.
    juce::StringArray filesIn (const juce::File& dir) const
    {
        juce::StringArray names;
        // Subfolders are neither listed nor entered, so `outside` gives an empty list although it
        // contains "Cabs".
        for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFiles))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names;
    }

    // The list address gets `reply`; any other path gets the bytes for its last part, decoded
    // first so that a name with an escaped blank matches what `packBytes` gives for the plain
    // name.
    static LocalHttpServer::Response packOrList (const LocalHttpServer::Request& r, const juce::String& reply)
    {
        if (r.path == "/cabdata/serveCab.php")
            return LocalHttpServer::text (reply);
        LocalHttpServer::Response response;
        response.body = packBytes (juce::URL::removeEscapeChars (r.path.fromLastOccurrenceOf ("/", false, false)));
        return response;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::File root { juce::File::createTempFile ("downloader") };
    juce::File folder { root.getChildFile ("user/Cabs") };
    juce::File outside { root.getChildFile ("user") };
    std::unique_ptr<CabDownloader> downloader;
    std::atomic<int> completions { 0 };
};
} // namespace

TEST_F (CabDownloaderTest, FetchesTheMissingPacksInOrderAndReportsEachStep)
{
    // "A" is already in place, so of the list "A;B;" only "B" is left to fetch, hence the "1/1"
    // below.
    folder.getChildFile ("A.zqcabpacknew").replaceWithText ("installed");

    std::atomic<bool> release { false };
    LocalHttpServer server ([&] (const LocalHttpServer::Request& r) {
        // The list is answered at once, but the pack is held until `release`, which keeps
        // "Downloading B 1/1" on show long enough to be seen.
        if (r.path != "/cabdata/serveCab.php")
            while (! release.load())
                juce::Thread::sleep (5);
        return packOrList (r, "A;B;");
    });
    ASSERT_TRUE (server.isListening());
    open (server);

    // `triggerClick` only posts the click; it takes effect once the message loop is pumped.
    downloader->startButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return downloader->getStatus().startsWith ("Fetching"); }));
    EXPECT_EQ (downloader->getStatus(), "Fetching 3D Cabs for u@x ...");
    // A value outside 0 to 1 makes the JUCE progress bar show activity instead of a fraction, as
    // no length is known while the list is fetched.
    EXPECT_EQ (downloader->getProgress(), 2.0);

    ASSERT_TRUE (waitForStatus ("Downloading B 1/1"));
    EXPECT_EQ (downloader->packs.joinIntoString ("|"), "B");
    EXPECT_EQ (completions.load(), 0);

    release = true;
    ASSERT_TRUE (finished());
    EXPECT_EQ (downloader->getProgress(), 1.0);
    // Awaited on its own, since the final status may be visible before the callback has run.
    EXPECT_TRUE (pumpUntil ([&] { return completions.load() == 1; }));

    // The pack is in place whole; no temporary file is left; the list request was a form POST.
    juce::MemoryBlock installed;
    ASSERT_TRUE (folder.getChildFile ("B.zqcabpacknew").loadFileAsData (installed));
    EXPECT_EQ (installed, packBytes ("B.zqcabpacknew"));
    EXPECT_EQ (filesIn (folder).joinIntoString ("|"), "A.zqcabpacknew|B.zqcabpacknew");

    const auto requests = server.requests();
    // One list request and one pack: "A" was never asked for.
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[1].method, "GET");
    EXPECT_EQ (requests[1].path, "/cabdata/B.zqcabpacknew");
}

TEST_F (CabDownloaderTest, ServiceRepliesBecomePacksOnlyWhereTheyAreSafeFileNames)
{
    struct Case
    {
        const char* name;
        juce::String reply;
        juce::StringArray installed;   // in the folder afterwards
        juce::StringArray requested;   // pack paths asked for, decoded
    };
    // Replies are split at ";". "D; C" gives "D" and " C" with its blank kept, whereas ";; ;D" has
    // two empty pieces and one of a lone blank, all dropped. Names with a slash or backslash, a
    // leading dot or a leading "~" are neither requested nor stored, and the good name after them
    // still is.
    const Case cases[] = {
        { "blank after a separator kept", "D; C", { "D.zqcabpacknew", " C.zqcabpacknew" }, { "/cabdata/D.zqcabpacknew", "/cabdata/ C.zqcabpacknew" } },
        { "empty pieces skipped", ";; ;D", { "D.zqcabpacknew" }, { "/cabdata/D.zqcabpacknew" } },
        { "path names refused", "../evil;..\\evil;.hidden;a/b;ok", { "ok.zqcabpacknew" }, { "/cabdata/ok.zqcabpacknew" } },
        { "home name refused", "~root;x", { "x.zqcabpacknew" }, { "/cabdata/x.zqcabpacknew" } },
        { "nothing new", "", {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An installed pack is not fetched again, so "D" left over from the first case would make
        // the second one request nothing.
        folder.deleteRecursively();
        folder.createDirectory();
        completions = 0;

        LocalHttpServer server ([&] (const LocalHttpServer::Request& r) { return packOrList (r, c.reply); });
        open (server);
        downloader->getCabs();
        ASSERT_TRUE (finished());
        EXPECT_TRUE (pumpUntil ([&] { return completions.load() == 1; }));

        // The folder listing is sorted, the case's list is in reply order: " C" sorts before "D".
        // The requests below are compared unsorted, because their order is part of the check.
        auto installed = c.installed;
        installed.sort (false);
        EXPECT_EQ (filesIn (folder).joinIntoString ("|"), installed.joinIntoString ("|"));
        // "../evil" taken from "Cabs" would land in this folder.
        EXPECT_EQ (filesIn (outside).joinIntoString ("|"), "") << "a file was written outside Cabs/";
        EXPECT_FALSE (root.getChildFile ("evil.zqcabpacknew").exists());

        juce::StringArray requested;
        for (const auto& r : server.requests())
            if (r.method == "GET")
                requested.add (juce::URL::removeEscapeChars (r.path));
        EXPECT_EQ (requested.joinIntoString ("|"), c.requested.joinIntoString ("|"));
        // Ends the component while this round's server still exists.
        downloader.reset();
    }
}

TEST_F (CabDownloaderTest, TheAddressIsOneEscapedFormField)
{
    LocalHttpServer server ([&] (const LocalHttpServer::Request& r) { return packOrList (r, ""); });
    // Sent unescaped, this address would split into a field "mail" with "a" and a field "b" with
    // "c@x".
    open (server, "a&b=c@x");
    downloader->getCabs();
    ASSERT_TRUE (finished());

    const auto requests = server.requests();
    // An empty list leads to no pack request, so the POST is the only one.
    ASSERT_EQ (requests.size(), 1u);
    const auto fields = formFields (requests[0].body);
    ASSERT_EQ (fields.size(), 1u) << requests[0].body;
    EXPECT_EQ (fields.at ("mail"), "a&b=c@x");
}

TEST_F (CabDownloaderTest, FailedPacksAreSkippedAndTheSequenceStillFinishes)
{
    struct Case
    {
        const char* name;
        std::function<LocalHttpServer::Response (const LocalHttpServer::Request&)> handler;
        juce::StringArray installed;
    };
    // Where the list names X and Y, X fails in its own way and Y must still arrive, which shows
    // that one failure does not end the sequence.
    const Case cases[] = {
        { "a 404 pack is skipped",
          [] (const LocalHttpServer::Request& r) {
              if (r.path == "/cabdata/X.zqcabpacknew")
                  return LocalHttpServer::text ("not here", 404);
              return packOrList (r, "X;Y");
          },
          { "Y.zqcabpacknew" } },
        { "a refused connection counts as a failed pack",
          [] (const LocalHttpServer::Request& r) {
              auto response = packOrList (r, "X;Y");
              // Set on the list reply already, so neither X nor Y finds a listening server and the
              // folder stays empty.
              response.thenStopListening = true;
              return response;
          },
          {} },
        { "an error page lists nothing", [] (const LocalHttpServer::Request&) { return LocalHttpServer::text ("X;Y", 500); }, {} },
        { "a pack cut short is dropped",
          [] (const LocalHttpServer::Request& r) {
              auto response = packOrList (r, "X;Y");
              if (r.path == "/cabdata/X.zqcabpacknew")
                  response.announcedLength = (juce::int64) response.body.getSize() + 1000;
              return response;
          },
          { "Y.zqcabpacknew" } },
        { "a redirect is not followed",
          [] (const LocalHttpServer::Request& r) {
              auto response = packOrList (r, "X;Y");
              if (r.path == "/cabdata/X.zqcabpacknew")
              {
                  response.status = 302;
                  // The target is a pack the server would deliver, so following it would leave an
                  // X file holding Y's bytes.
                  response.location = "/cabdata/Y.zqcabpacknew";
              }
              return response;
          },
          { "Y.zqcabpacknew" } },
        { "a pack above the size limit is refused",
          [] (const LocalHttpServer::Request& r) {
              if (r.path == "/cabdata/X.zqcabpacknew")
              {
                  LocalHttpServer::Response big;
                  // One byte above the limit of 100000.
                  big.body.setSize (100001, true);
                  return big;
              }
              return packOrList (r, "X;Y");
          },
          { "Y.zqcabpacknew" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        folder.createDirectory();
        completions = 0;

        LocalHttpServer server (c.handler);
        open (server);
        // Must be set before `getCabs()` starts the transfers.
        downloader->downloader.maxBytes = 100000; // the packs of this test are 70 kB
        downloader->getCabs();
        ASSERT_TRUE (finished());
        EXPECT_TRUE (pumpUntil ([&] { return completions.load() == 1; }));
        EXPECT_EQ (filesIn (folder).joinIntoString ("|"), c.installed.joinIntoString ("|"));
        downloader.reset();
    }
}

TEST_F (CabDownloaderTest, ABodyWithoutALengthStopsAtTheSizeOrTimeLimit)
{
    // 100 MB without a Content-Length: the transfer fails at whichever limit comes first and leaves no file.
    // The work is counted in bytes read (the progress reports, one before each read of at most 32 kB): the
    // size limit stops the reads there, the time limit before the body ends.
    // The time-limit case's sender pauses 5 ms after each block (100 MB in about 16 s), so the limit comes
    // before the body ends however fast the machine reads.
    constexpr juce::int64 chunk = juce::int64 (32) << 10, repeats = 3200;
    // Set by the test before each download and read by the handler on the server's side.
    std::atomic<int> pauseMs { 0 };
    LocalHttpServer server ([&pauseMs] (const LocalHttpServer::Request&) {
        LocalHttpServer::Response endless;
        endless.body.setSize ((size_t) chunk, true);
        endless.bodyRepeats = (int) repeats;
        endless.withoutLength = true;
        endless.pauseMsBetweenRepeats = pauseMs.load();
        return endless;
    });
    struct Case { const char* name; juce::int64 maxBytes; int maxTransferMs; juce::int64 leastRead, mostRead; };
    // Size case: reports come before reads of at most 32768 bytes, so the highest lies between
    // 524288 - 32768 = 491520 and 524288. Time case: the 256 MB limit exceeds the body and cannot
    // be what stops it, and the highest report must stay at or below 3199 blocks, one short of the
    // full 3200.
    for (const auto& c : { Case { "size limit", juce::int64 (512) << 10, 30 * 60 * 1000, (juce::int64 (512) << 10) - chunk, juce::int64 (512) << 10 },
                           Case { "time limit", juce::int64 (256) << 20, 300, 0, chunk * (repeats - 1) } })
    {
        pauseMs = c.maxTransferMs < 1000 ? 5 : 0;
        std::atomic<int> reports { 0 }, failures { 0 };
        std::atomic<juce::int64> read { 0 };
        {
            Downloader d;
            d.maxBytes = c.maxBytes;
            d.maxTransferMs = c.maxTransferMs;
            d.onProgress = [&] (int downloaded, int) { read = juce::jmax (read.load(), (juce::int64) downloaded); };
            // `failures` is raised before `reports`, because the wait below ends on `reports` and
            // `failures` is read right after it.
            d.onFinished = [&] (bool ok) { failures += ok ? 0 : 1; ++reports; };
            // The cap of 64 MB is below the 100 MB body, so collecting the whole body in memory
            // would exceed it. A failing ASSERT inside leaves just this lambda; the checks after
            // it still run.
            vandrel::test::expectHeapWithin (c.name, size_t (64) << 20, [&] {
                ASSERT_TRUE (d.download (server.url ("/P.zqcabpacknew"), folder.getChildFile ("P.zqcabpacknew")));
                // A guard against a hang only: the transfer is bounded by the bytes counted below.
                EXPECT_TRUE (pumpUntil ([&] { return reports.load() == 1; }, 180000)) << c.name;
            });
        }
        EXPECT_EQ (failures.load(), 1) << c.name;
        EXPECT_GE (read.load(), c.leastRead) << c.name;
        EXPECT_LE (read.load(), c.mostRead) << c.name;
        EXPECT_TRUE (filesIn (folder).isEmpty()) << c.name << ": " << filesIn (folder).joinIntoString ("|") << folder.getChildFile ("P.zqcabpacknew").getSize();
    }
}

TEST_F (CabDownloaderTest, WithoutAServiceTheButtonOnlySaysSo)
{
    downloader = std::make_unique<CabDownloader>();
    downloader->email = "u@x";
    downloader->folder = folder.getFullPathName() + "/";
    downloader->onComplete = [this] { ++completions; };

    downloader->startButton.triggerClick();
    // That nothing happens cannot be awaited, so the posted click and any late callback get a
    // fixed 50 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (downloader->getStatus(), "No cabinet service is configured");
    EXPECT_EQ (completions.load(), 0);
}

TEST_F (CabDownloaderTest, OnlyHttpsOrThisMachineServesThePacks)
{
    struct Case { const char* url; bool accepted; };
    const Case cases[] = {
        { "https://cabs.example.com/cabdata/", true },
        { "HTTPS://cabs.example.com:8443/cabdata/", true },
        { "http://127.0.0.1:8080/cabdata/", true },
        { "http://localhost/cabdata/", true },
        { "http://cabs.example.com/cabdata/", false },
        { "http://127.0.0.1:80@cabs.example.com/cabdata/", false },
        { "http://localhost@cabs.example.com/cabdata/", false },
        { "ftp://cabs.example.com/cabdata/", false },
        { "file:///tmp/cabdata/", false },
        { "https://cabs.example.com/cabdata", false },
        { "https:///cabdata/", false },
        { "https://cabs.example.com/cab data/", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CabDownloader::isAcceptedServiceUrl (c.url), c.accepted) << c.url;

    // A refused address asks nothing of anyone and says why.
    LocalHttpServer server ([&] (const LocalHttpServer::Request& r) { return packOrList (r, "B"); });
    open (server);
    // Overwrites the accepted address that `open` had set, so the refusal happens when `getCabs()`
    // runs.
    downloader->serviceUrl = "http://cabs.example.com/cabdata/";
    downloader->getCabs();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (downloader->getStatus(), "The cabinet service address must begin with https://");
    EXPECT_TRUE (server.requests().empty());
    EXPECT_EQ (completions.load(), 0);
}

TEST_F (CabDownloaderTest, ProgressWithoutAKnownLengthShowsTheBusyBar)
{
    downloader = std::make_unique<CabDownloader>();
    struct Case { int downloaded, total; double expected; };
    for (const auto& c : { Case { 50, 100, 0.5 }, Case { 5, -1, -1.0 }, Case { 5, 0, -1.0 } })
    {
        // Calls the inner downloader's callback directly, so no transfer is needed. 50 of 100
        // gives 0.5; a total of -1 or 0 gives -1.0, which also avoids dividing by zero.
        downloader->downloader.onProgress (c.downloaded, c.total);
        ASSERT_TRUE (pumpUntil ([&] { return downloader->getProgress() == c.expected; })) << c.downloaded << "/" << c.total;
    }
}

TEST_F (CabDownloaderTest, ATargetThatExistsIsRefusedAtOnce)
{
    Downloader d;
    std::vector<bool> reports;
    d.onFinished = [&] (bool ok) { reports.push_back (ok); };
    const auto target = folder.getChildFile ("P.zqcabpacknew");
    target.replaceWithText ("mine");

    EXPECT_FALSE (d.download ("http://127.0.0.1:9/P.zqcabpacknew", target));
    // The loop is not pumped in between, so the failure must be reported exactly once before
    // `download` returns, in addition to the false result.
    EXPECT_EQ (reports, std::vector<bool> { false });
    EXPECT_EQ (target.loadFileAsString(), "mine");
}

TEST_F (CabDownloaderTest, LaysOutButtonAndBarAndPaintsTheStatus)
{
    downloader = std::make_unique<CabDownloader>();
    downloader->setSize (550, 330);
    // In a 550 x 330 view the button ends at 410 + 120 = 530 and 286 + 24 = 310, 20 pixels from
    // the right and bottom edges. The bar ends at 24 + 382 = 406, 4 pixels before the button.
    EXPECT_EQ (downloader->startButton.getBounds(), juce::Rectangle<int> (410, 286, 120, 24));
    EXPECT_EQ (downloader->progressBar.getBounds(), juce::Rectangle<int> (24, 286, 382, 24));

    downloader->status = "Download & Install 3D Cabs for u@x";
    const auto image = vandrel::test::snapshot (*downloader, "view");
    // White text in the band above the bar, around its centre.
    bool whiteFound = false;
    // Looks for a single bright pixel and stops at the first, so the check does not depend on the
    // font's exact shapes.
    for (int y = 130; y < 160 && ! whiteFound; ++y)
        for (int x = 150; x < 400 && ! whiteFound; ++x)
            whiteFound = vandrel::test::pixelAt (image, x, y).getBrightness() > 0.9f;
    EXPECT_TRUE (whiteFound);
}

TEST_F (CabDownloaderTest, ClosingTheViewMidDownloadEndsItWithoutAPackOrACompletion)
{
    std::atomic<bool> release { false }, packAsked { false };
    LocalHttpServer server ([&] (const LocalHttpServer::Request& r) {
        if (r.path != "/cabdata/serveCab.php")
        {
            packAsked = true;
            while (! release.load())
                juce::Thread::sleep (5);
        }
        return packOrList (r, "B");
    });
    open (server);
    downloader->getCabs();
    ASSERT_TRUE (waitForStatus ("Downloading B 1/1"));
    // The status can change before the request arrives; waiting for `packAsked` makes sure the
    // transfer is under way when the component is destroyed.
    ASSERT_TRUE (pumpUntil ([&] { return packAsked.load(); }));

    // Destroyed while the server still holds the answer. `release` follows afterwards, so the
    // pack's bytes are offered to a downloader that no longer exists, and the pumping gives any
    // stray callback the chance to show up in the count.
    downloader.reset();
    release = true;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (completions.load(), 0);
    EXPECT_EQ (filesIn (folder).joinIntoString ("|"), "");
}
