#pragma once

#include "core/MessageSide.h"
#include "core/OnDemandPool.h"
#include "gui/widgets/ShownProgressBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Downloads one URL into a file, on its own pool thread. The bytes go to a uniquely named hidden file
// beside the target, which is renamed into place only when the server answered 200, the transfer ended
// whole and every byte is on disk; anything else deletes it and reports a failure. One download at a
// time; cancel() or close() end the running one at once, whatever state its connection is in.
class Downloader
{
public:
    Downloader() = default;
    // close()
    ~Downloader();

    // [any thread] Queues the download of `url` into `target` and returns true. A target that exists
    // already is refused: onFinished (false) runs before this returns false. A closed downloader
    // refuses silently. A connection that cannot be made reports onFinished (false).
    bool download (juce::String url, juce::File target);

    // [any thread] Ends the running download and drops the queued ones, without reports.
    void cancel();

    // [the owner's destructor] cancel(); no job runs and no callback comes from here on.
    void close();

    // A connection that takes longer, or a transfer that stays below 100 bytes a second as long, fails.
    static constexpr int connectionTimeoutMs = 15000;

    // Largest file taken: a longer announced length is refused unread, a longer body ends the transfer as
    // failed. Set before the first download.
    juce::int64 maxBytes = juce::int64 (64) << 20;

    // A transfer still running this long after it started ends as failed, whatever its length (a body
    // without an announced length that never ends, or a server that trickles). Set before the first download.
    int maxTransferMs = 30 * 60 * 1000;

    vandrel::OnDemandPool pool;
    juce::File tempFile;   // [pool thread] of the running download
    juce::File targetFile; // [pool thread]

    // Set before the first download and not changed while one runs; both run on the pool thread
    // (onFinished also inside download() when it refuses a target). onFinished must not wait for the pool.
    std::function<void (int, int)> onProgress; // bytes downloaded, total length (-1: unknown); cut to 32 bits
    std::function<void (bool)> onFinished;     // true: the file is in place

private:
    // [pool thread] One transfer; `queuedIn` is the cancel count when it was queued.
    void transfer (const juce::String& url, int queuedIn);
    void progress (juce::int64 downloaded, juce::int64 totalLength);
    void finished (bool success);

    std::mutex taskLock;
    juce::WebInputStream* task = nullptr; // the running transfer's connection, guarded by taskLock
    std::atomic<int> cancels { 0 };       // a transfer queued before the last cancel does nothing
    std::atomic<bool> open { true };
};

// The editor's view "Cab Downloader": asks the cabinet service which packs belong to the user's e-mail
// address and downloads, one after the other, those not in `folder` yet, as "<name>.zqcabpacknew". A
// status line and a bar show the progress; onComplete runs after the last pack.
//
// Threads: the start button runs on the message thread; the pack-list job and every step of the sequence
// run on the downloader's one pool thread (a finished download queues the next step there), so `packs`
// and `index` belong to that thread. onComplete runs there too. The status and the bar's value reach the
// message thread through a hand-over that paint reads.
class CabDownloader : public juce::Component
{
public:
    CabDownloader();
    // Stops the list request, the pool and the running download before anything goes.
    ~CabDownloader() override;

    // [message thread] Fetches the list anew and restarts the sequence. Without a service address it only
    // says so.
    void getCabs();

    // [pool thread] Starts the sequence over `packs`.
    void startDownloading();

    void paint (juce::Graphics&) override;
    void resized() override;

    // [message thread] The status and bar value shown now. Setting them directly (as the editor does before
    // the view opens) is fine on the message thread.
    juce::String getStatus() const { return status; }
    double getProgress() const { return progress; }

    // Largest service reply read; a longer one counts as no reply.
    static constexpr int maxReplyBytes = 1 << 20;
    static constexpr int connectionTimeoutMs = 15000;

    // Whether `url` may serve the packs: HTTPS, or plain HTTP to this machine only (a local test service).
    static bool isAcceptedServiceUrl (const juce::String& url);

    std::function<void()> onComplete;   // after the last pack [pool thread]
    juce::String folder;                // destination, ending with a separator [message thread]
    juce::String serviceUrl;            // the service's root address, ending with "/"; empty: none known
    juce::StringArray packs;            // [pool thread]
    Downloader downloader;
    int index = 0;                      // [pool thread]
    juce::TextButton startButton { "Start Download" };
    double progress = 0.0;              // [message thread] 0..1; outside it the bar shows its busy animation
    BrastokGUI::Widgets::ShownProgressBar progressBar { progress };
    juce::String status;                // [message thread]
    juce::String email;                 // [message thread]

private:
    // [pool thread] The pack names of the service's reply that are new and usable as file names.
    juce::StringArray fetchPackList (const juce::String& url, const juce::String& mail, const juce::File& destination);
    void fetch();           // [pool thread] the download of packs[index]
    void advance (int generationOfDownload); // [pool thread]
    void finish();          // [pool thread]

    // [any thread] Hands the status (unless null) and the bar value (unless NaN) to the message thread.
    void publish (const juce::String* newStatus, double newProgress);
    void takeHandOver();    // [message thread]

    juce::File destination;             // [pool thread] the folder of the running sequence
    juce::String sequenceUrl;           // [pool thread] the service address of the running sequence
    std::atomic<int> generation { 0 };  // the running sequence; steps of an older one do nothing

    std::mutex handOverLock;
    juce::String sharedStatus;
    double sharedProgress = 0.0;
    bool statusChanged = false, progressChanged = false;
    std::atomic<bool> handOverPending { false };

    std::mutex listStreamLock;
    juce::WebInputStream* listStream = nullptr; // the running list request, cancelled by the destructor
    std::atomic<bool> closing { false };

    RadeRedavuvo2::AliveToken messageSide;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabDownloader)
};
