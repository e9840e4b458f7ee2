#pragma once

#include <string>
#include <vector>

namespace kivora::host {

// The process's arguments after the program name, as UTF-8; empty when the command line
// cannot be split. An argument that cannot be converted becomes an empty string.
std::vector<std::string> GetUtf8CommandLineArguments();

// A new console for a program started under a debugger, with the standard streams on it.
void AttachDebugConsole();

} // namespace kivora::host
