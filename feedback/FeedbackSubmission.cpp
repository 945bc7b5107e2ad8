#include "feedback/FeedbackSubmission.h"

#include "app/Notices.h"
#include "app/WorkspaceState.h"
#include "feedback/FeedbackSettings.h"

#include <locale>
#include <optional>
#include <regex>

namespace
{
constexpr int connectionTimeoutMs = 5000;
constexpr int maxRedirects = 5;
constexpr size_t maxEmailBytes = 254;

struct HostParts
{
    juce::String name; // a host name, a dotted address or a bracketed IPv6 address
    juce::String port; // digits, or empty
};

bool isPortNumber (const juce::String& port)
{
    return port.isNotEmpty() && port.length() <= 5 && port.containsOnly ("0123456789")
           && port.getIntValue() >= 1 && port.getIntValue() <= 65535;
}

// Splits "name[:port]" and accepts only what can be a host: the setting becomes part of a URL, so
// anything that could add a path, credentials or a second scheme is refused.
std::optional<HostParts> splitHost (const juce::String& host)
{
    HostParts parts;

    if (host.startsWithChar ('['))
    {
        const auto close = host.indexOfChar (']');

        if (close < 2)
            return std::nullopt;

        parts.name = host.substring (0, close + 1);

        if (! parts.name.substring (1, close).containsOnly ("0123456789abcdefABCDEF:."))
            return std::nullopt;

        const auto rest = host.substring (close + 1);

        if (rest.isNotEmpty())
        {
            if (! rest.startsWithChar (':'))
                return std::nullopt;

            parts.port = rest.substring (1);
        }
    }
    else
    {
        const auto colon = host.indexOfChar (':');
        parts.name = colon < 0 ? host : host.substring (0, colon);

        if (colon >= 0)
            parts.port = host.substring (colon + 1);

        if (parts.name.isEmpty() || parts.name.startsWithChar ('-') || parts.name.startsWithChar ('.')
            || ! parts.name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-"))
            return std::nullopt;
    }

    if (host.getLastCharacter() == ':' || (parts.port.isNotEmpty() && ! isPortNumber (parts.port)))
        return std::nullopt;

    return parts;
}

bool isLoopbackName (const juce::String& name)
{
    return name == "127.0.0.1" || name.equalsIgnoreCase ("localhost") || name == "[::1]";
}

bool isApplicationIdentifier (const juce::String& appId)
{
    return appId.length() == 32 && appId.containsOnly ("0123456789abcdef");
}

juce::MemoryBlock takeScreenshotJpeg()
{
    auto* window = workspace.mainWindow;

    if (window == nullptr || ! workspace.sendScreenshot)
        return {};

    const auto snapshot = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);

    if (! snapshot.isValid())
        return {};

    // The quality is left unset: the format then writes quality 85.
    juce::MemoryOutputStream jpegBytes (256);
    juce::JPEGImageFormat jpeg;

    if (! jpeg.writeImageToStream (snapshot, jpegBytes))
        return {};

    return jpegBytes.getMemoryBlock();
}

// JUCE builds the body: "name=value" pairs percent-encoded from UTF-8 (letters, digits, "_-.~" and "()"
// kept), or, with an upload, a multipart body whose boundary is a random 64-bit number in lower-case hex.
bool sendFeedbackRequest (const juce::String& requestUrl, const juce::String& email, const juce::String& name,
                          const juce::String& text, const juce::MemoryBlock& screenshotJpeg)
{
    auto url = juce::URL (requestUrl)
                   .withParameter ("text", text)
                   .withParameter ("name", name)
                   .withParameter ("email", email);

    if (! screenshotJpeg.isEmpty())
        url = url.withDataToUpload ("attachment0", "screenshot-1.jpg", screenshotJpeg, "image/jpeg");

    int status = 0;
    auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                             .withConnectionTimeoutMs (connectionTimeoutMs)
                                             .withNumRedirectsToFollow (maxRedirects)
                                             .withStatusCode (&status));

    // The answer's body is of no interest: close at once, without reading.
    const auto answered = stream != nullptr;
    stream.reset();

    return answered && status >= 200 && status <= 299;
}
} // namespace

FeedbackEndpoint configuredFeedbackEndpoint()
{
    FeedbackEndpoint endpoint { LUSTRA_FEEDBACK_HOST, LUSTRA_FEEDBACK_APP_ID };

    const auto overrideHost = juce::SystemStats::getEnvironmentVariable ("LUSTRA_FEEDBACK_HOST", {});

    if (isLoopbackHost (overrideHost))
        endpoint.host = overrideHost;

    return endpoint;
}

bool isLoopbackHost (const juce::String& host)
{
    const auto parts = splitHost (host);
    return parts.has_value() && isLoopbackName (parts->name);
}

juce::String feedbackRequestUrl (const FeedbackEndpoint& endpoint)
{
    const auto parts = splitHost (endpoint.host);

    if (! parts.has_value() || ! isApplicationIdentifier (endpoint.appId))
        return {};

    const auto plainHttp = isLoopbackName (parts->name) && parts->port.isNotEmpty();

    return (plainHttp ? "http://" : "https://") + endpoint.host + "/api/2/apps/" + endpoint.appId + "/feedback";
}

bool isValidEmail (const std::string& text)
{
    // No deliverable address is longer than 254 bytes, and the standard library's backtracking matcher
    // takes seconds on a long pasted text and overflows the stack beyond some tens of thousands of bytes.
    if (text.size() > maxEmailBytes)
        return false;

    // The classic locale keeps \w to ASCII letters, digits and "_" whatever locale the process runs in.
    std::regex pattern;
    pattern.imbue (std::locale::classic());
    pattern.assign (R"((\w+)(\.|_)?(\w*)@(\w+)(\.(\w+))+)", std::regex::ECMAScript);

    return std::regex_match (text, pattern);
}

void submitFeedback (juce::Component& buttonArea)
{
    auto* emailEditor = workspace.feedbackEmailEditor;
    auto* nameEditor = workspace.feedbackNameEditor;
    auto* textEditor = workspace.feedbackTextEditor;

    if (emailEditor == nullptr || nameEditor == nullptr || textEditor == nullptr)
    {
        jassertfalse; // only a built dialog's Send button calls this
        return;
    }

    if (! isValidEmail (emailEditor->getText().toStdString()))
    {
        showNotice ("Invalid Email", "Please check your email address.");
        return;
    }

    if (nameEditor->getText().isEmpty())
    {
        showNotice ("Empty Name", "Please input your name.");
        return;
    }

    if (textEditor->getText().isEmpty())
    {
        showNotice ("Empty Content", "Please input your feedback.");
        return;
    }

    if (auto* dialog = buttonArea.getParentComponent())
    {
        if (auto* hostWindow = dialog->getParentComponent())
        {
            hostWindow->exitModalState (1);
            // Its loop only ends once this handler returns; hide it now so that the user sees the
            // dialog close before the request starts.
            hostWindow->setVisible (false);
        }
    }

    postFeedback (emailEditor->getText(), nameEditor->getText(), textEditor->getText());
}

void postFeedback (const juce::String& email, const juce::String& name, const juce::String& text)
{
    postFeedback (email, name, text, configuredFeedbackEndpoint());
}

bool postFeedback (const juce::String& email, const juce::String& name, const juce::String& text,
                   const FeedbackEndpoint& endpoint)
{
    const auto requestUrl = feedbackRequestUrl (endpoint);
    const auto delivered =
        requestUrl.isNotEmpty() && sendFeedbackRequest (requestUrl, email, name, text, takeScreenshotJpeg());

    if (! delivered)
        showNotice (FeedbackTexts::notDeliveredTitle, FeedbackTexts::notDeliveredMessage);

    return delivered;
}
