#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Desktop facilities that logic asks for and the shell provides (installed at start-up). Without an
// installed facility the request does nothing and answers false.
namespace DesktopSeams {

// Opens an address in the system's external application; false when it cannot be opened.
void setUrlOpener(std::function<bool(const QUrl &)> opener);
bool openExternalUrl(const QUrl &url);

// Shows a folder in the desktop's file manager, the path its only argument (no shell); false when the
// file manager cannot be started.
void setFolderOpener(std::function<bool(const QString &)> opener);
bool openFolder(const QString &path);

// Puts a text on the system clipboard; false without a clipboard.
void setClipboardWriter(std::function<void(const QString &)> writer);
bool copyToClipboard(const QString &text);

// Brings the main window to the front for a call that starts ringing.
void setIncomingCallWindowRaiser(std::function<void()> raiser);
void showWindowForIncomingCall();

} // namespace DesktopSeams
