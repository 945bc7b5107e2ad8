#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// Where feedback goes: a host name (optionally with ":port") and the application's identifier,
// 32 lower-case hexadecimal digits.
struct FeedbackEndpoint
{
    juce::String host;
    juce::String appId;
};

// The endpoint this build sends to. The host may be overridden at run time through the environment
// variable LUSTRA_FEEDBACK_HOST, but only with a loopback address, so that tests and local checks can
// catch the request while nothing can redirect a user's feedback elsewhere.
FeedbackEndpoint configuredFeedbackEndpoint();

// True for "127.0.0.1", "localhost" and "[::1]", with or without a ":port".
bool isLoopbackHost (const juce::String& host);

// The request URL: "https://<host>/api/2/apps/<appId>/feedback". A loopback host with an explicit port
// is reached over plain http, which a local test server speaks; every other host over https with the
// certificate checked. Empty when the host or the identifier is malformed, so that nothing is sent.
juce::String feedbackRequestUrl (const FeedbackEndpoint& endpoint);

// Whole-text match of the e-mail pattern, byte by byte over the UTF-8 text: a byte of a non-ASCII
// character is never a word character.
bool isValidEmail (const std::string& text);

// The Send button's handler: checks the three editors in order and shows the first problem; when all
// pass, closes the hosting alert window (the button area's parent's parent) with 1 and posts the feedback.
void submitFeedback (juce::Component& buttonArea);

// Sends the feedback to the configured endpoint as one POST (form-urlencoded, or multipart with the main
// window's JPEG screenshot as "attachment0" when sendScreenshot is on and there is a window to take). It
// returns when the service has answered or the request has failed; anything but a 2xx answer is reported
// to the user, since the dialog is already gone and the feedback would otherwise be lost unnoticed.
void postFeedback (const juce::String& email, const juce::String& name, const juce::String& text);

// The same, to the given endpoint. Returns true when the service answered with a 2xx status.
bool postFeedback (const juce::String& email, const juce::String& name, const juce::String& text,
                   const FeedbackEndpoint& endpoint);

// The notice shown when feedback was not delivered.
namespace FeedbackTexts
{
inline const juce::String notDeliveredTitle { "Feedback Not Sent" };
inline const juce::String notDeliveredMessage { "Your feedback could not be delivered. Please try again later." };
} // namespace FeedbackTexts
