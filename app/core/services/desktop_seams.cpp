/*
 * Keeps one replaceable function per desktop facility and forwards requests to it. Each sits in a
 * function-local static, created empty on first use and returned by reference, so that a setter
 * can assign it and a request can test and call it. Installing an empty function switches the
 * facility off again.
 */
#include "core/services/desktop_seams.h"

namespace {

std::function<bool(const QUrl &)> &urlOpener() {
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

std::function<bool(const QString &)> &folderOpener() {
    static std::function<bool(const QString &)> opener;
    return opener;
}

std::function<void(const QString &)> &clipboardWriter() {
    static std::function<void(const QString &)> writer;
    return writer;
}

std::function<void()> &windowRaiser() {
    static std::function<void()> raiser;
    return raiser;
}

} // namespace

namespace DesktopSeams {

void setUrlOpener(std::function<bool(const QUrl &)> opener) { urlOpener() = std::move(opener); }

bool openExternalUrl(const QUrl &url) { return urlOpener() && urlOpener()(url); }

void setFolderOpener(std::function<bool(const QString &)> opener) { folderOpener() = std::move(opener); }

bool openFolder(const QString &path) { return folderOpener() && folderOpener()(path); }

void setClipboardWriter(std::function<void(const QString &)> writer) { clipboardWriter() = std::move(writer); }

// The writer returns nothing, so true means only that one was installed and called.
bool copyToClipboard(const QString &text) {
    if (!clipboardWriter())
        return false;
    clipboardWriter()(text);
    return true;
}

void setIncomingCallWindowRaiser(std::function<void()> raiser) { windowRaiser() = std::move(raiser); }

void showWindowForIncomingCall() {
    if (windowRaiser())
        windowRaiser()();
}

} // namespace DesktopSeams
