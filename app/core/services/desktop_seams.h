#pragma once

#include <QUrl>

#include <functional>

// Desktop facilities that logic asks for and the shell provides (installed at start-up). Without an
// installed facility the request does nothing and answers false.
namespace DesktopSeams {

// Opens an address in the system's external application; false when it cannot be opened.
void setUrlOpener(std::function<bool(const QUrl &)> opener);
bool openExternalUrl(const QUrl &url);

// Brings the main window to the front for a call that starts ringing.
void setIncomingCallWindowRaiser(std::function<void()> raiser);
void showWindowForIncomingCall();

} // namespace DesktopSeams
