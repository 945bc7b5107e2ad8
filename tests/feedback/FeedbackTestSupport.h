#pragma once

#include "app/Notices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace feedback_test
{
// JUCE installs its forgiving X error handler only in a standalone application, so this test process keeps
// Xlib's default one, which ends the process on any error. Creating a top-level window (an AlertWindow) on
// an Xvfb screen without a window manager causes one: JUCE queries the WM_STATE property, whose atom no
// window manager has created. Ignore X errors the way the application itself does.
inline void ignoreXErrorsLikeTheApplication()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        auto* library = dlopen ("libX11.so.6", RTLD_LAZY);
        auto* setHandler = library != nullptr ? (SetHandler) dlsym (library, "XSetErrorHandler") : nullptr;

        if (setHandler != nullptr)
            setHandler ([] (void*, void*) { return 0; });

        return setHandler != nullptr;
    }();

    juce::ignoreUnused (installed);
}

// Runs the message loop until the condition holds or the bound passes; returns the condition.
inline bool runMessageLoopUntil (const std::function<bool()>& condition,
                                 std::chrono::milliseconds bound = std::chrono::milliseconds (3000))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;

    while (! condition() && std::chrono::steady_clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return condition();
}

struct Notice
{
    juce::String title;
    juce::String message;
};

// Collects the notices shown while it lives, instead of modal boxes.
class NoticeRecorder
{
public:
    NoticeRecorder()
    {
        setNoticeObserver ([this] (const juce::String& title, const juce::String& message)
                           { notices.push_back ({ title, message }); });
    }

    ~NoticeRecorder() { setNoticeObserver ({}); }

    std::vector<Notice> notices;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable() { ::unsetenv (name); }

private:
    const char* name;
};

struct RecordedPart
{
    juce::String name;
    juce::String filename;
    juce::String contentType;
    juce::MemoryBlock data;
};

struct RecordedRequest
{
    juce::String method;
    juce::String path;
    juce::StringPairArray headers;
    int contentTypeHeaderCount = 0;
    juce::MemoryBlock body;
    std::vector<RecordedPart> parts; // as Python's e-mail parser splits a multipart body
};

inline juce::MemoryBlock fromBase64 (const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    juce::Base64::convertFromBase64 (bytes, text);
    return bytes.getMemoryBlock();
}

// A local HTTP server (tests/feedback/capture_server.py) on 127.0.0.1 that records every request and
// answers with the given status. Started by the constructor, stopped by the destructor.
class CaptureServer
{
public:
    explicit CaptureServer (int status = 200)
    {
        const auto script = juce::File (LUSTRA_TESTS_DIR).getChildFile ("feedback/capture_server.py");
        started = server.start (juce::StringArray { "python3", script.getFullPathName(), portFile.getFullPathName(),
                                                    recordFile.getFullPathName(), juce::String (status) },
                                0);

        const auto ready = [this] { return portFile.existsAsFile() || ! server.isRunning(); };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (started && ! ready() && std::chrono::steady_clock::now() < deadline)
            juce::Thread::sleep (5); // the server is another process: there is nothing to wait on but its file

        port = portFile.existsAsFile() ? portFile.loadFileAsString().getIntValue() : 0;
    }

    ~CaptureServer()
    {
        if (server.isRunning())
            server.kill();
    }

    bool isReady() const { return port > 0; }
    juce::String host() const { return "127.0.0.1:" + juce::String (port); }

    std::vector<RecordedRequest> requests() const
    {
        std::vector<RecordedRequest> result;
        juce::StringArray lines;
        recordFile.readLines (lines);

        for (const auto& line : lines)
        {
            if (line.isEmpty())
                continue;

            const auto json = juce::JSON::parse (line);
            RecordedRequest request;
            request.method = json["method"].toString();
            request.path = json["path"].toString();

            if (auto* headers = json["headers"].getArray())
            {
                for (const auto& header : *headers)
                {
                    const auto name = header[0].toString();
                    request.headers.set (name, header[1].toString()); // keys compare ignoring case

                    if (name.equalsIgnoreCase ("Content-Type"))
                        ++request.contentTypeHeaderCount;
                }
            }

            request.body = fromBase64 (json["body"].toString());

            if (auto* parts = json["parts"].getArray())
                for (const auto& part : *parts)
                    request.parts.push_back ({ part["name"].toString(), part["filename"].toString(),
                                               part["contentType"].toString(), fromBase64 (part["data"].toString()) });

            result.push_back (request);
        }

        return result;
    }

private:
    juce::TemporaryFile portTemp { ".port" };
    juce::TemporaryFile recordTemp { ".jsonl" };
    juce::File portFile { portTemp.getFile() };
    juce::File recordFile { recordTemp.getFile() };
    juce::ChildProcess server;
    bool started = false;
    int port = 0;
};

// An identifier of the right shape for tests.
inline const juce::String testAppId { "0123456789abcdef0123456789abcdef" };
} // namespace feedback_test
