#pragma once

// A scripted HTTP/1.1 server on 127.0.0.1 for tests: one thread, one connection at a time, every
// answer closes its connection. The test's handler answers each request on the server's thread and may
// hold an answer back until the test lets it go.

#include <juce_core/juce_core.h>

#include <csignal>
#include <functional>
#include <mutex>
#include <vector>

namespace vandrel::test
{
class LocalHttpServer : private juce::Thread
{
public:
    struct Request
    {
        juce::String method, path, body; // path as sent (escaped)
    };

    struct Response
    {
        int status = 200;
        juce::MemoryBlock body;
        bool thenStopListening = false; // later connections are refused
        juce::int64 announcedLength = -1; // Content-Length sent; -1: the body's size
        juce::String location;            // a Location header (with a 3xx status)
        bool withoutLength = false;       // no Content-Length: the body ends when the connection closes
        int bodyRepeats = 1;              // the body is sent this many times (a long body from a small block)
        int pauseMsBetweenRepeats = 0;    // a slow sender: the wait after each repeat
    };

    using Handler = std::function<Response (const Request&)>;

    explicit LocalHttpServer (Handler h) : juce::Thread ("test HTTP server"), handler (std::move (h))
    {
        // A client that hangs up while the answer is written must not end the test process.
        std::signal (SIGPIPE, SIG_IGN);
        listening = listener.createListener (0, "127.0.0.1");
        port = listener.getBoundPort();
        startThread();
    }

    ~LocalHttpServer() override
    {
        signalThreadShouldExit();
        closeListener();
        stopThread (10000);
    }

    bool isListening() const { return listening; }

    // "http://127.0.0.1:<port>" + path.
    juce::String url (const juce::String& path) const { return "http://127.0.0.1:" + juce::String (port) + path; }

    std::vector<Request> requests() const
    {
        const std::lock_guard<std::mutex> lock (requestLock);
        return received;
    }

    static Response text (const juce::String& body, int status = 200)
    {
        Response r;
        r.status = status;
        r.body.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
        return r;
    }

private:
    // The test's thread closes the listener to wake the server's thread, which also closes it when it
    // stops: the socket's close is not safe to run on both at once.
    void closeListener()
    {
        const std::lock_guard<std::mutex> lock (closeLock);
        listener.close();
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr || threadShouldExit())
                break;
            if (! serve (*client))
                break;
        }
        closeListener();
    }

    // Reads one request, answers it; false when the server stops listening after it.
    bool serve (juce::StreamingSocket& client)
    {
        juce::MemoryBlock data;
        juce::String head;
        char buffer[4096];
        int headerEnd = -1;

        while (headerEnd < 0)
        {
            if (client.waitUntilReady (true, 5000) != 1)
                return true;
            const int n = client.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                return true;
            data.append (buffer, (size_t) n);
            head = data.toString();
            headerEnd = head.indexOf ("\r\n\r\n");
        }

        const auto headerText = head.substring (0, headerEnd);
        juce::StringArray lines;
        lines.addTokens (headerText, "\r\n", "");
        lines.removeEmptyStrings();

        Request request;
        request.method = lines[0].upToFirstOccurrenceOf (" ", false, false);
        request.path = lines[0].fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);

        int contentLength = 0;
        for (const auto& line : lines)
            if (line.startsWithIgnoreCase ("content-length:"))
                contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

        const size_t bodyStart = (size_t) headerText.getNumBytesAsUTF8() + 4;
        while (data.getSize() < bodyStart + (size_t) contentLength)
        {
            if (client.waitUntilReady (true, 5000) != 1)
                break;
            const int n = client.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                break;
            data.append (buffer, (size_t) n);
        }
        if (data.getSize() > bodyStart)
            request.body = juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + bodyStart, (int) (data.getSize() - bodyStart));

        {
            const std::lock_guard<std::mutex> lock (requestLock);
            received.push_back (request);
        }

        const auto response = handler (request);
        juce::String header;
        header << "HTTP/1.1 " << response.status << (response.status == 200 ? " OK" : " Error") << "\r\n"
               << "Content-Type: application/octet-stream\r\n"
               << (response.withoutLength ? juce::String()
                                          : "Content-Length: " + juce::String (response.announcedLength >= 0 ? response.announcedLength
                                                                                                          : (juce::int64) response.body.getSize() * response.bodyRepeats) + "\r\n")
               << (response.location.isEmpty() ? juce::String() : "Location: " + response.location + "\r\n")
               << "Connection: close\r\n\r\n";
        client.write (header.toRawUTF8(), (int) header.getNumBytesAsUTF8());
        // A client that hangs up ends the body (the write fails).
        for (int i = 0; i < response.bodyRepeats && response.body.getSize() > 0 && ! threadShouldExit(); ++i)
        {
            if (! writeAll (client, response.body))
                break;
            if (response.pauseMsBetweenRepeats > 0)
                wait (response.pauseMsBetweenRepeats);
        }
        client.close();
        return ! response.thenStopListening;
    }

    // The whole block, waiting while the client's side is full; false when the client is gone.
    bool writeAll (juce::StreamingSocket& client, const juce::MemoryBlock& block)
    {
        const auto* data = static_cast<const char*> (block.getData());
        bool wasReady = false;
        for (size_t sent = 0; sent < block.getSize() && ! threadShouldExit();)
        {
            const int n = client.write (data + sent, (int) (block.getSize() - sent));
            if (n > 0)
            {
                sent += (size_t) n;
                wasReady = false;
            }
            else if (wasReady)
            {
                return false; // writable, yet the write failed: the client hung up
            }
            else
            {
                const int ready = client.waitUntilReady (false, 100);
                if (ready < 0)
                    return false;
                wasReady = ready > 0;
            }
        }
        return true;
    }

    Handler handler;
    juce::StreamingSocket listener;
    bool listening = false;
    int port = 0;
    mutable std::mutex requestLock;
    std::mutex closeLock;
    std::vector<Request> received;
};
} // namespace vandrel::test
