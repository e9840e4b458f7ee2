#pragma once

class QWidget;

// The agent's own sign-out, asked first: the confirmation dialog over view, and on "Sign Out" the one
// sign-out routine. Only a confirmation while view is still there signs out.
void confirmSignOut(QWidget *view, bool isDark);
