/*
 * Exercises the feedback path from input checks to the HTTP request. It covers the e-mail pattern,
 * building the endpoint URL and its environment override, and the dialog's submit checks. Requests
 * from postFeedback are captured by a local server, as a form-encoded body when there is no
 * screenshot and as a multipart body when there is one. Failed deliveries are checked too. The
 * shared workspace's window and screenshot flag choose between the two body forms, so each test
 * sets them through ScopedScreenshotSource and gets them reset on exit.
 */
#include "app/WorkspaceState.h"
#include "feedback/FeedbackDialogComponent.h"
#include "feedback/FeedbackSubmission.h"
#include "tests/feedback/FeedbackTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace feedback_test;

namespace
{
// Decodes the recorded body as UTF-8, so a form-encoded body can be compared with an expected
// string.
juce::String bodyText (const RecordedRequest& request)
{
    return juce::String::fromUTF8 (static_cast<const char*> (request.body.getData()), (int) request.body.getSize());
}

// Raw UTF-8 bytes of a string, for byte-for-byte comparison with a multipart part's data.
juce::MemoryBlock utf8Bytes (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// A TCP port that is bound but not listening: connections to it are refused for as long as it lives,
// and no other process can take it meanwhile.
struct BoundSilentPort
{
    BoundSilentPort()
    {
        // The address is zero-initialised, so its port is 0 and bind picks a free ephemeral port.
        // getsockname then reads back which port it picked.
        socketHandle = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);

        // listen is never called, so connecting gets a refusal rather than a hang. If any step
        // fails, port stays 0 and the test using it fails its ASSERT_GT.
        if (socketHandle >= 0 && ::bind (socketHandle, (sockaddr*) &address, sizeof (address)) == 0
            && ::getsockname (socketHandle, (sockaddr*) &address, &length) == 0)
            port = ntohs (address.sin_port);
    }

    // Closing the socket releases the port only after the test that uses it has finished.
    ~BoundSilentPort()
    {
        if (socketHandle >= 0)
            ::close (socketHandle);
    }

    // -1 marks that socket creation failed, so the destructor closes nothing.
    int socketHandle = -1;
    int port = 0;
};

// Leaves the workspace's screenshot settings as every other test expects them.
struct ScopedScreenshotSource
{
    ScopedScreenshotSource (juce::DocumentWindow* window, bool send)
    {
        workspace.mainWindow = window;
        workspace.sendScreenshot = send;
    }

    // Runs even when an ASSERT returns early from the test, so a failing test cannot leave a
    // window pointer behind in the shared workspace.
    ~ScopedScreenshotSource()
    {
        workspace.mainWindow = nullptr;
        workspace.sendScreenshot = true;
    }
};
} // namespace

// Each case must match the pattern as a whole text: a leading or trailing space, or a trailing
// newline, is enough to reject an otherwise good address.
TEST (EmailPattern, AcceptsAndRejectsAsTheWholeTextMatch)
{
    struct Case
    {
        const char* text;
        bool valid;
    };

    const Case cases[] = {
        { "a@b.c", true },                       // the shortest form
        { "first.last@mail.example.org", true }, // word . word @ word . word . word
        { "first_last@example.com", true },
        { "first.@example.com", true },          // a separator directly before "@"
        { "me@my_host.example", true },          // "_" is a word character in the domain
        { "Upper9@Digits1.COM", true },
        { "a.b.c@example.com", false },          // two separators before "@"
        { "first-last@example.com", false },
        { "first+tag@example.com", false },
        { "me@example-host.com", false },
        { "me@example", false },                 // no "." group after the domain word
        { "me@example.com.", false },
        { " me@example.com", false },
        { "me@example.com ", false },
        { "", false },
        { "m\xc3\xa9@example.com", false },      // a non-ASCII letter: its bytes are not word characters
        { "me@ex\xc3\xa4mple.com", false },
        { "\xe5\x90\x8d@example.com", false },
        { "me@@example.com", false },
        { "me@example.com\n", false },
    };

    // The text is printed between quotes so that leading or trailing whitespace is visible in a
    // failure.
    for (const auto& c : cases)
        EXPECT_EQ (isValidEmail (c.text), c.valid) << '"' << c.text << '"';
}

// The two well-formed cases bound the length cap: 240 + 12 = 252 characters are accepted and 250 +
// 12 = 262 are rejected.
TEST (EmailPattern, RejectsOverlongTextsQuicklyInsteadOfExhaustingTheStack)
{
    // Well-formed but longer than any deliverable address.
    EXPECT_TRUE (isValidEmail (std::string (240, 'a') + "@example.com"));
    EXPECT_FALSE (isValidEmail (std::string (250, 'a') + "@example.com"));

    // A pasted text this long crashes the standard library's matcher.
    EXPECT_FALSE (isValidEmail (std::string (200000, 'a') + "@example.com"));
}

TEST (FeedbackEndpoint, BuildsTheRequestUrlOnlyFromAWellFormedHostAndIdentifier)
{
    struct Case
    {
        const char* host;
        const char* appId;
        const char* url;
    };

    // In the refused cases, the identifier must be 32 lowercase hex characters, so upper case and
    // 16 characters are rejected. The host may not carry a scheme, a path, user info, an empty
    // port or port 99999.
    const Case cases[] = {
        { "feedback.example.net", "0123456789abcdef0123456789abcdef",
          "https://feedback.example.net/api/2/apps/0123456789abcdef0123456789abcdef/feedback" },
        { "feedback.example.net:8443", "0123456789abcdef0123456789abcdef",
          "https://feedback.example.net:8443/api/2/apps/0123456789abcdef0123456789abcdef/feedback" },
        // Loopback with a port: the plain-http test server. Without a port it stays https.
        { "127.0.0.1:8765", "0123456789abcdef0123456789abcdef",
          "http://127.0.0.1:8765/api/2/apps/0123456789abcdef0123456789abcdef/feedback" },
        { "localhost:8765", "0123456789abcdef0123456789abcdef",
          "http://localhost:8765/api/2/apps/0123456789abcdef0123456789abcdef/feedback" },
        { "[::1]:8765", "0123456789abcdef0123456789abcdef",
          "http://[::1]:8765/api/2/apps/0123456789abcdef0123456789abcdef/feedback" },
        { "127.0.0.1", "0123456789abcdef0123456789abcdef",
          "https://127.0.0.1/api/2/apps/0123456789abcdef0123456789abcdef/feedback" },
        // Malformed: nothing is sent.
        { "feedback.example.net", "0123456789ABCDEF0123456789ABCDEF", "" },
        { "feedback.example.net", "0123456789abcdef", "" },
        { "", "0123456789abcdef0123456789abcdef", "" },
        { "http://feedback.example.net", "0123456789abcdef0123456789abcdef", "" },
        { "feedback.example.net/evil", "0123456789abcdef0123456789abcdef", "" },
        { "user@feedback.example.net", "0123456789abcdef0123456789abcdef", "" },
        { "feedback.example.net:", "0123456789abcdef0123456789abcdef", "" },
        { "feedback.example.net:99999", "0123456789abcdef0123456789abcdef", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (feedbackRequestUrl ({ c.host, c.appId }), juce::String (c.url)) << c.host << " / " << c.appId;
}

// configuredFeedbackEndpoint may use LUSTRA_FEEDBACK_HOST only when it names a loopback address.
// Otherwise it keeps the built-in host.
TEST (FeedbackEndpoint, TheEnvironmentMayOnlyRedirectToALoopbackAddress)
{
    const auto built = configuredFeedbackEndpoint();
    EXPECT_TRUE (feedbackRequestUrl (built).isNotEmpty()) << built.host; // the build's own settings are sound

    {
        // The inner block ends this variable's scope, so it is unset before the loop below sets
        // its own values.
        ScopedEnvironmentVariable loopback ("LUSTRA_FEEDBACK_HOST", "127.0.0.1:8765");
        EXPECT_EQ (configuredFeedbackEndpoint().host, "127.0.0.1:8765");
    }

    for (auto* elsewhere : { "feedback.example.net", "127.0.0.2:8765", "127.0.0.1.example.net:80", "" })
    {
        ScopedEnvironmentVariable other ("LUSTRA_FEEDBACK_HOST", elsewhere);
        EXPECT_EQ (configuredFeedbackEndpoint().host, built.host) << elsewhere;
    }
}

// The checks run in a fixed order: email, then name, then content. The first case has all three
// wrong and still reports only the email.
TEST (SubmitFeedback, ReportsOnlyTheFirstFailingCheckAndKeepsTheDialogOpen)
{
    struct Case
    {
        const char* email;
        const char* name;
        const char* text;
        const char* title;
        const char* message;
    };

    const Case cases[] = {
        { "not an address", "", "", "Invalid Email", "Please check your email address." },
        { "me@example.com", "", "", "Empty Name", "Please input your name." },
        { "me@example.com", "", "Some feedback", "Empty Name", "Please input your name." },
        { "me@example.com", "Me", "", "Empty Content", "Please input your feedback." },
    };

    // Must run before the first AlertWindow is created below.
    ignoreXErrorsLikeTheApplication();

    for (const auto& c : cases)
    {
        // A fresh modal host and dialog per case, so no text or state carries over between cases.
        juce::AlertWindow hostWindow ("Feedback", {}, juce::MessageBoxIconType::NoIcon);
        FeedbackDialogComponent dialog;
        hostWindow.addCustomComponent (&dialog);

        int result = -1;
        // Non-blocking modal state; the callback records the exit code so the loop below can wait
        // for it.
        hostWindow.enterModalState (false, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }));

        dialog.emailArea.editor.setText (juce::String::fromUTF8 (c.email));
        dialog.nameArea.editor.setText (c.name);
        dialog.feedbackArea.editor.setText (c.text);

        NoticeRecorder recorder;
        submitFeedback (dialog.buttonArea);

        // Exactly one notice, and the window still modal, show that a failed check neither closes
        // the dialog nor reports further checks.
        ASSERT_EQ (recorder.notices.size(), 1u) << c.title;
        EXPECT_EQ (recorder.notices[0].title, c.title);
        EXPECT_EQ (recorder.notices[0].message, c.message);
        EXPECT_TRUE (hostWindow.isCurrentlyModal (false)) << c.title;
        // The typed email is left untouched by the failed submit.
        EXPECT_EQ (dialog.emailArea.editor.getText(), juce::String::fromUTF8 (c.email));

        // The callback writes to the local result, so the message loop runs until the callback has
        // fired. Only then does result go out of scope and the next case open its own modal
        // window.
        hostWindow.exitModalState (0);
        runMessageLoopUntil ([&result] { return result >= 0; });
    }
}

// With no main window there is nothing to capture, so the body is form-encoded even though
// screenshots are switched on.
TEST (PostFeedback, WithoutScreenshotSendsTheThreeFieldsFormEncodedInOrder)
{
    CaptureServer server;
    ASSERT_TRUE (server.isReady());
    ScopedScreenshotSource noWindow (nullptr, true);
    NoticeRecorder recorder;

    // Mixes characters that must be escaped with ones that must not, plus multibyte UTF-8, to pin
    // down the encoder.
    const auto text = juce::String::fromUTF8 ("Nice tool & more: _-.~() =+/?%\nline two \xc3\xa9\xe6\x97\xa5");
    const auto name = juce::String::fromUTF8 ("Zo\xc3\xab O'Neil");

    EXPECT_TRUE (postFeedback ("first.last@example.com", name, text, { server.host(), testAppId }));
    EXPECT_TRUE (recorder.notices.empty());

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests[0];

    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.path, "/api/2/apps/" + testAppId + "/feedback");
    // Counts every Content-Type header the server saw, so a duplicated header fails even if the
    // last value is right.
    EXPECT_EQ (request.contentTypeHeaderCount, 1);
    EXPECT_EQ (request.headers["Content-Type"], "application/x-www-form-urlencoded");
    EXPECT_EQ (request.headers["Content-Length"], juce::String ((int) request.body.getSize()));
    // As the expected text shows, space becomes %20 rather than '+', '+' itself becomes %2B,
    // "_-.~()" pass through, and each UTF-8 byte is escaped separately. The fields come in the
    // order text, name, email.
    EXPECT_EQ (bodyText (request), "text=Nice%20tool%20%26%20more%3A%20_-.~()%20%3D%2B%2F%3F%25%0Aline%20two%20%C3%A9%E6%97%A5"
                                   "&name=Zo%C3%AB%20O%27Neil"
                                   "&email=first.last%40example.com");
}

// A 320 x 200 window with screenshots on turns the request into multipart/form-data with a JPEG of
// the window as a fourth part.
TEST (PostFeedback, WithScreenshotSendsFourMultipartPartsWithTheWindowAsJpegLast)
{
    CaptureServer server;
    ASSERT_TRUE (server.isReady());

    // The final false keeps the window off the desktop; the screenshot is still expected to match
    // its 320 x 200 size.
    juce::DocumentWindow window ("Lustra", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, false);
    window.setSize (320, 200);
    ScopedScreenshotSource withWindow (&window, true);
    NoticeRecorder recorder;

    const auto text = juce::String::fromUTF8 ("Two\r\nlines & \xc3\xa9");
    EXPECT_TRUE (postFeedback ("me@example.com", "Me Myself", text, { server.host(), testAppId }));
    EXPECT_TRUE (recorder.notices.empty());

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.path, "/api/2/apps/" + testAppId + "/feedback");

    const auto contentType = request.headers["Content-Type"];
    ASSERT_TRUE (contentType.startsWith ("multipart/form-data; boundary="));
    const auto boundary = contentType.fromFirstOccurrenceOf ("boundary=", false, false);
    // The boundary must be lowercase hex, at most 16 characters, with no leading zero.
    EXPECT_TRUE (boundary.containsOnly ("0123456789abcdef") && boundary.length() <= 16 && ! boundary.startsWith ("0"))
        << boundary;

    // A standard parser sees the four parts in order, the values as typed.
    ASSERT_EQ (request.parts.size(), 4u);
    EXPECT_EQ (request.parts[0].name, "text");
    EXPECT_EQ (request.parts[0].data, utf8Bytes (text));
    EXPECT_EQ (request.parts[1].name, "name");
    EXPECT_EQ (request.parts[1].data, utf8Bytes ("Me Myself"));
    EXPECT_EQ (request.parts[2].name, "email");
    EXPECT_EQ (request.parts[2].data, utf8Bytes ("me@example.com"));
    EXPECT_EQ (request.parts[3].name, "attachment0");
    EXPECT_EQ (request.parts[3].filename, "screenshot-1.jpg");
    EXPECT_EQ (request.parts[3].contentType, "image/jpeg");

    const auto& jpegBytes = request.parts[3].data;
    juce::MemoryInputStream jpegStream (jpegBytes, false);
    juce::JPEGImageFormat jpeg;
    ASSERT_TRUE (jpeg.canUnderstand (jpegStream));
    // canUnderstand reads from the stream, so it is rewound before decoding.
    jpegStream.setPosition (0);
    const auto screenshot = jpeg.decodeImage (jpegStream);
    ASSERT_TRUE (screenshot.isValid());
    EXPECT_EQ (screenshot.getWidth(), 320);
    EXPECT_EQ (screenshot.getHeight(), 200);

    // And byte for byte the body is the documented layout.
    juce::MemoryOutputStream expected;
    // The body starts directly with the first boundary, with no preamble.
    expected << "--" << boundary;
    const std::pair<const char*, juce::String> fields[] = { { "text", text },
                                                            { "name", "Me Myself" },
                                                            { "email", "me@example.com" } };
    for (const auto& [fieldName, value] : fields)
        expected << "\r\nContent-Disposition: form-data; name=\"" << fieldName << "\"\r\n\r\n" << value << "\r\n--" << boundary;
    expected << "\r\nContent-Disposition: form-data; name=\"attachment0\"; filename=\"screenshot-1.jpg\"\r\n"
             << "Content-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    expected << jpegBytes;
    // The closing delimiter adds "--" after the last boundary and ends with CRLF.
    expected << "\r\n--" << boundary << "--\r\n";
    EXPECT_TRUE (expected.getMemoryBlock() == request.body);
}

// Either switching the flag off or giving the window a zero area falls back to the form-encoded
// body.
TEST (PostFeedback, ScreenshotSwitchedOffOrWindowWithoutAreaSendsNoAttachment)
{
    CaptureServer server;
    ASSERT_TRUE (server.isReady());
    NoticeRecorder recorder;

    juce::DocumentWindow window ("Lustra", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, false);
    window.setSize (320, 200);
    {
        ScopedScreenshotSource switchedOff (&window, false);
        EXPECT_TRUE (postFeedback ("me@example.com", "Me", "Hi", { server.host(), testAppId }));
    }

    juce::DocumentWindow emptyWindow ("Lustra", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, false);
    emptyWindow.setSize (0, 0);
    {
        ScopedScreenshotSource noArea (&emptyWindow, true);
        EXPECT_TRUE (postFeedback ("me@example.com", "Me", "Hi", { server.host(), testAppId }));
    }

    const auto requests = server.requests();
    // The server records the requests in order; both bodies are identical.
    ASSERT_EQ (requests.size(), 2u);

    for (const auto& request : requests)
    {
        EXPECT_EQ (request.headers["Content-Type"], "application/x-www-form-urlencoded");
        EXPECT_EQ (bodyText (request), "text=Hi&name=Me&email=me%40example.com");
    }
}

// Covers two failure kinds: a server that answers 500, and a port that refuses the connection.
TEST (PostFeedback, AFailedDeliveryIsReportedWithinTheTimeout)
{
    CaptureServer failingServer (500);
    ASSERT_TRUE (failingServer.isReady());

    BoundSilentPort unusedPort;
    ASSERT_GT (unusedPort.port, 0);
    const auto silentHost = "127.0.0.1:" + juce::String (unusedPort.port);

    // No window, so both attempts use the form-encoded body.
    ScopedScreenshotSource noWindow (nullptr, true);

    for (const auto& host : { failingServer.host(), silentHost })
    {
        NoticeRecorder recorder;
        const auto started = std::chrono::steady_clock::now();

        EXPECT_FALSE (postFeedback ("me@example.com", "Me", "Hi", { host, testAppId })) << host;

        // Each failure must come back in under 6 seconds, written as 5000 ms plus 1000 ms of
        // slack, rather than hanging.
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (5000 + 1000)) << host;
        ASSERT_EQ (recorder.notices.size(), 1u) << host;
        EXPECT_EQ (recorder.notices[0].title, FeedbackTexts::notDeliveredTitle);
        EXPECT_EQ (recorder.notices[0].message, FeedbackTexts::notDeliveredMessage);
    }

    // Only the 500 server records a request; the refused port never received one.
    EXPECT_EQ (failingServer.requests().size(), 1u); // it did arrive, but was not accepted
}

// No server is started: a host with a path is refused before any connection, yet the user still
// gets the not-delivered notice.
TEST (PostFeedback, AMalformedEndpointSendsNothingAndReportsIt)
{
    NoticeRecorder recorder;
    EXPECT_FALSE (postFeedback ("me@example.com", "Me", "Hi", { "127.0.0.1:1/other", testAppId }));
    ASSERT_EQ (recorder.notices.size(), 1u);
    EXPECT_EQ (recorder.notices[0].title, FeedbackTexts::notDeliveredTitle);
}
