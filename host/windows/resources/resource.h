#pragma once

// Also the window class icon.
#define IDI_APP_ICON 101
