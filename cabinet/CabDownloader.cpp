#include "cabinet/CabDownloader.h"

#include "cabinet/CabinetFiles.h"
#include "core/OutsideNames.h"

#include <cmath>

namespace
{
const juce::String packExtension (".zqcabpacknew");
} // namespace

//==============================================================================
Downloader::~Downloader()
{
    close();
}

bool Downloader::download (juce::String url, juce::File target)
{
    if (! open.load())
        return false;

    if (target.exists())
    {
        finished (false);
        return false;
    }

    // Hidden and unique: no cabinet scan lists it, and two downloads of one pack never share it.
    const auto temp = target.getSiblingFile ("." + target.getFileName() + "." + juce::Uuid().toString() + ".part");
    pool.addJob ([this, url, temp, target, queuedIn = cancels.load()] {
        tempFile = temp;
        targetFile = target;
        transfer (url, queuedIn);
    });
    return true;
}

void Downloader::transfer (const juce::String& url, int queuedIn)
{
    const auto current = [this, queuedIn] { return open.load() && cancels.load() == queuedIn; };
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + maxTransferMs;

    // No redirect: the service's address is the only one trusted, and its scheme with it.
    juce::WebInputStream stream (juce::URL (url), false);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);
    {
        const std::lock_guard<std::mutex> lock (taskLock);
        if (! current())
            return;
        task = &stream;
    }

    bool complete = stream.connect (nullptr) && stream.getStatusCode() == 200;
    juce::int64 downloaded = 0;

    if (complete && current())
    {
        const juce::int64 total = stream.getTotalLength();
        if (total > maxBytes)
            complete = false;

        juce::FileOutputStream out (tempFile);
        complete = complete && out.openedOk();

        juce::HeapBlock<char> buffer (1 << 15);
        while (complete && ! stream.isExhausted() && current())
        {
            progress (downloaded, total);
            const auto wanted = total < 0 ? (juce::int64) (1 << 15) : juce::jmin ((juce::int64) (1 << 15), total - downloaded);
            if (wanted <= 0)
                break;
            const int n = stream.read (buffer.get(), (int) wanted);
            if (n < 0 || stream.isError())
                complete = false;
            else if (n > 0)
                complete = out.write (buffer.get(), (size_t) n);
            downloaded += juce::jmax (n, 0);
            if (downloaded > maxBytes || juce::Time::getMillisecondCounterHiRes() > deadline)
                complete = false;
        }

        // flush() also syncs the file to disk; a failed write anywhere shows in the status.
        out.flush();
        complete = complete && out.getStatus().wasOk() && ! stream.isError() && (total < 0 || downloaded == total);
    }

    {
        const std::lock_guard<std::mutex> lock (taskLock);
        task = nullptr;
    }

    const bool placed = complete && current() && tempFile.getSize() == downloaded && ! targetFile.exists()
                        && tempFile.moveFileTo (targetFile);
    if (! placed)
        tempFile.deleteFile();

    // A cancelled download reports nothing: its owner has moved on.
    if (current())
        finished (placed);
}

void Downloader::progress (juce::int64 downloaded, juce::int64 totalLength)
{
    if (onProgress)
        onProgress ((int) downloaded, (int) totalLength);
}

void Downloader::finished (bool success)
{
    if (onFinished)
        onFinished (success);
}

void Downloader::cancel()
{
    const std::lock_guard<std::mutex> lock (taskLock);
    ++cancels;
    if (task != nullptr)
        task->cancel();
}

void Downloader::close()
{
    open = false;
    cancel();
    pool.removeAllJobs();
}

//==============================================================================
CabDownloader::CabDownloader()
{
    addAndMakeVisible (startButton);
    addAndMakeVisible (progressBar);
    startButton.onClick = [this] { getCabs(); };

    // A pack longer than the pack reader takes is of no use: it is not downloaded.
    downloader.maxBytes = (juce::int64) vandrel::cabinet::maxPackFileBytes;

    // Both set once, before any download. A finished pack queues the next step on the pool (a refused
    // target reports from inside the fetch step: no recursion); the generation read here tells a step of
    // a sequence that a click has restarted since.
    downloader.onFinished = [this] (bool) {
        const int g = generation.load();
        downloader.pool.addJob ([this, g] { advance (g); });
    };
    downloader.onProgress = [this] (int downloaded, int total) {
        // Without a known length (the framework says -1, a server may say 0) the bar shows its busy state.
        publish (nullptr, total > 0 ? (double) ((float) downloaded / (float) total) : -1.0);
    };
}

CabDownloader::~CabDownloader()
{
    closing = true;
    {
        const std::lock_guard<std::mutex> lock (listStreamLock);
        if (listStream != nullptr)
            listStream->cancel();
    }
    downloader.close();
    messageSide.revoke();
}

void CabDownloader::getCabs()
{
    if (serviceUrl.isEmpty() || ! isAcceptedServiceUrl (serviceUrl))
    {
        const juce::String text (serviceUrl.isEmpty() ? "No cabinet service is configured"
                                                      : "The cabinet service address must begin with https://");
        publish (&text, 0.0);
        takeHandOver();
        return;
    }

    const auto fetching = "Fetching 3D Cabs for " + email + " ...";
    publish (&fetching, 2.0);
    takeHandOver();

    // A running transfer ends now rather than after the pack.
    downloader.cancel();

    const auto target = juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File();
    downloader.pool.addJob ([this, url = serviceUrl, mail = email, target] {
        if (closing.load())
            return;

        // A click restarts the sequence: the running download ends first, then its steps are outdated.
        downloader.cancel();
        const int g = ++generation;

        auto names = fetchPackList (url, mail, target);
        if (closing.load() || g != generation.load())
            return;

        packs = std::move (names);
        destination = target;
        sequenceUrl = url;
        startDownloading();
    });
}

bool CabDownloader::isAcceptedServiceUrl (const juce::String& url)
{
    const auto scheme = url.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto rest = url.fromFirstOccurrenceOf ("://", false, false);
    // The authority as the connection reads it: no user part (it would hide the real host), no odd
    // characters; the host is what stands before the port.
    const auto authority = rest.upToFirstOccurrenceOf ("/", false, false);
    if (authority.isEmpty() || authority.containsAnyOf ("@\\?# ") || ! rest.containsChar ('/') || ! url.endsWithChar ('/'))
        return false;
    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 0x20 || *p >= 0x7F)
            return false;

    const auto host = authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    return (scheme == "https" && host.isNotEmpty()) || (scheme == "http" && (host == "127.0.0.1" || host == "localhost"));
}

juce::StringArray CabDownloader::fetchPackList (const juce::String& url, const juce::String& mail, const juce::File& target)
{
    // The address is a form field: escaped, so that "&" or "=" in it cannot start another field.
    juce::WebInputStream stream (juce::URL (url + "serveCab.php").withPOSTData ("mail=" + juce::URL::addEscapeChars (mail, true)), true);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);
    {
        const std::lock_guard<std::mutex> lock (listStreamLock);
        if (closing.load())
            return {};
        listStream = &stream;
    }

    juce::MemoryBlock reply;
    bool ok = stream.connect (nullptr) && stream.getStatusCode() == 200;
    if (ok)
    {
        char buffer[8192];
        while (! stream.isExhausted() && reply.getSize() <= (size_t) maxReplyBytes)
        {
            const int n = stream.read (buffer, (int) sizeof (buffer));
            if (n <= 0)
                break;
            reply.append (buffer, (size_t) n);
        }
        ok = ! stream.isError() && reply.getSize() <= (size_t) maxReplyBytes;
    }
    {
        const std::lock_guard<std::mutex> lock (listStreamLock);
        listStream = nullptr;
    }

    // No reply, an error page or an oversized reply all list nothing.
    if (! ok || target == juce::File())
        return {};

    juce::StringArray pieces;
    pieces.addTokens (juce::String::createStringFromData (reply.getData(), (int) reply.getSize()).trim(), ";", "");

    // Names are kept as received (a leading blank stays); trimming only tells an empty piece. A name that
    // could reach outside the folder, or hide its file, is dropped.
    juce::StringArray names;
    for (const auto& piece : pieces)
    {
        if (piece.trim().isEmpty())
            continue;
        const auto file = vandrel::safeChildFile (target, piece, packExtension);
        if (file != juce::File() && ! file.exists())
            names.add (piece);
    }
    return names;
}

void CabDownloader::startDownloading()
{
    publish (nullptr, 0.0);
    index = 0;

    if (packs.isEmpty())
        finish();
    else
        fetch();
}

void CabDownloader::fetch()
{
    const auto name = packs[index];
    const auto fileName = name + packExtension;
    const auto target = vandrel::safeChildFile (destination, name, packExtension);

    if (downloader.download (sequenceUrl + juce::URL::addEscapeChars (fileName, false), target))
    {
        const auto text = "Downloading " + name + " " + juce::String (index + 1) + "/" + juce::String (packs.size());
        publish (&text, std::nan (""));
    }
}

void CabDownloader::advance (int generationOfDownload)
{
    if (closing.load() || generationOfDownload != generation.load())
        return;

    if (++index >= packs.size())
        finish();
    else
        fetch();
}

void CabDownloader::finish()
{
    const juce::String text ("Finished downloading 3D Cabs");
    publish (&text, 1.0);
    if (onComplete)
        onComplete();
}

//==============================================================================
void CabDownloader::publish (const juce::String* newStatus, double newProgress)
{
    {
        const std::lock_guard<std::mutex> lock (handOverLock);
        if (newStatus != nullptr)
        {
            sharedStatus = *newStatus;
            statusChanged = true;
        }
        if (! std::isnan (newProgress))
        {
            sharedProgress = newProgress;
            progressChanged = true;
        }
    }

    if (! handOverPending.exchange (true))
        messageSide.post ([this] { takeHandOver(); });
}

void CabDownloader::takeHandOver()
{
    handOverPending = false;
    {
        const std::lock_guard<std::mutex> lock (handOverLock);
        if (std::exchange (statusChanged, false))
            status = sharedStatus;
        if (std::exchange (progressChanged, false))
            progress = sharedProgress;
    }
    repaint();
}

void CabDownloader::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText (status, juce::Rectangle<int> (0, 0, getWidth(), progressBar.getY()), juce::Justification::centred, true);
}

void CabDownloader::resized()
{
    startButton.setBounds (getWidth() - 140, getHeight() - 44, 120, 24);
    progressBar.setBounds (24, startButton.getY(), juce::jmax (startButton.getX() - 28, 0), startButton.getHeight());
}
