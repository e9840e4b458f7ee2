#pragma once

// The themes ask for "Poppins" (Latin) and "Arial" (Arabic). Where those are not installed they
// resolve to Inter and Noto Sans / Noto Sans Arabic, which the application's packages bring along.
namespace AppFonts {

// Idempotent; call once a QGuiApplication exists.
void install();

} // namespace AppFonts
