#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kivora::host {

// The application's data folder: "data" beside the executable.
std::filesystem::path dataFolderBeside(const std::filesystem::path &executable);

// The command-line arguments after the program name, as UTF-8.
std::vector<std::string> entryArgumentsOf(int argc, char **argv);

// Runs the host: 0 when the window was destroyed, 1 when the engine or its view cannot be created.
int runHost(int argc, char **argv);

} // namespace kivora::host
