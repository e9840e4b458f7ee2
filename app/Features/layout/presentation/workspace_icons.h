#pragma once

#include <QColor>
#include <QPixmap>

// Line icons of the workspace (rail, side panel, no-permission screen), drawn from small outlines.
enum class WorkspaceIcon {
    dashboard,
    personSearch,
    contacts,
    ticket,
    phoneCallback,
    callReceived,
    callMissed,
    callMade,
    forwardedCall,
    calendar,
    insights,
    barChart,
    gear,
    phone,
    phoneOff,
    phoneInTalk,
    chevronRight,
    doubleArrowLeft,
    doubleArrowRight,
    history,
    dialpad,
    close,
    lock,
    supportAgent,
    refresh,
    check,
    analyticsOff,
    groupOff,
};

// The icon at size × size logical pixels for a screen of the given pixel ratio; cached.
QPixmap workspaceIcon(WorkspaceIcon icon, int size, const QColor &color, qreal devicePixelRatio = 1.0,
                      qreal strokeWidth = 1.8);
