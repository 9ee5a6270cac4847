#pragma once

#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

namespace vandrel::test
{
// What the process writes to its standard error (file descriptor 2, whichever library writes it: JUCE's
// assertion messages among them) while this lives goes to a temporary file instead. finish() puts the
// stream back, writes the text to it too, so that a test's log still shows it, and returns the text.
class CapturedStandardError
{
public:
    CapturedStandardError()
    {
        std::cerr.flush();
        std::fflush (stderr);
        file = std::tmpfile();
        saved = file != nullptr ? ::dup (2) : -1;
        if (saved >= 0)
            ::dup2 (::fileno (file), 2);
    }

    ~CapturedStandardError() { finish(); }

    std::string finish()
    {
        if (saved < 0)
            return text;
        std::cerr.flush();
        std::fflush (stderr);
        ::dup2 (saved, 2);
        ::close (saved);
        saved = -1;
        std::rewind (file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread (buffer, 1, sizeof (buffer), file)) > 0;)
            text.append (buffer, n);
        std::fclose (file);
        std::fwrite (text.data(), 1, text.size(), stderr);
        return text;
    }

    CapturedStandardError (const CapturedStandardError&) = delete;
    CapturedStandardError& operator= (const CapturedStandardError&) = delete;

private:
    std::FILE* file = nullptr;
    int saved = -1;
    std::string text;
};
} // namespace vandrel::test
