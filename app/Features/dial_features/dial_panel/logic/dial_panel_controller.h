#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"
#include "Features/layout/logic/dashboard_section.h"
#include "core/utils/cubit.h"

#include <QChar>

// The process's one desktop softphone controller: it listens to the shared SIP user agent, tracks
// at most one call, rings, answers, holds, mutes, sends digits, hangs up, cleans up and writes the
// local call record. Views of the dial panel (in the workspace's side panel or the phone-only
// window) come and go; the call and this state do not. Registered in the service locator.
//
// Actions are fire-and-forget for their callers; their outcome shows in state() and notices.
class DialPanelController : public Cubit<DialPanelState> {
    Q_OBJECT
public:
    explicit DialPanelController(QObject *parent = nullptr);
    ~DialPanelController() override;

    // Number entry: every edit of the dial view's field.
    void setNumber(const QString &text);
    void setShowInCallKeypad(bool shown);
    void setShowCallHistory(bool shown);

    // Dialling and the call.
    void placeCall();
    void answerIncomingCall();
    void declineIncomingCall();
    void hangup();
    void toggleHold();
    void toggleMute();
    void sendDtmf(QChar digit);
    // The shown digits only; nothing is sent to the call.
    void removeLastDtmfDigit();
    void clearDtmfDigits();

    // Transfer entry points.
    void transferCall();
    void handleBlindTransfer(const QString &target);
    void handleAttendedTransfer(const QString &target);
    void completeAttendedTransfer();
    void cancelAttendedTransfer();

    // CRM hand-offs from the running call.
    void whatsAppFromCall();
    void addCallLogFromCall();
    void editLeadFromCall();
    void createLeadFromCall();

Q_SIGNALS:
    // A floating bar to show; dropped when no panel is on screen.
    void notice(const DialPanelNotice &notice);
    // The transfer dialog should open for the tracked call.
    void transferDialogRequested();
    // A hand-off asks the workspace to switch to a section.
    void sectionRequested(DashboardSection section);
    // An incoming call started ringing: the side panel opens and the window comes to the front.
    void incomingCallStarted();
};
