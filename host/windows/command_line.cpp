/*
 * Reads the process's arguments as UTF-8 and opens a debug console to which stdout and stderr are
 * redirected.
 */
#include "command_line.h"

#include "standin_engine/standin_engine.h"
#include "text_conversion.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace kivora::host {

std::vector<std::string> GetUtf8CommandLineArguments() {
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i)
        result.push_back(WideToUtf8(arguments[i]));
    // CommandLineToArgvW returns the array and its strings in one block, so one free is enough.
    LocalFree(arguments);
    return result;
}

void AttachDebugConsole() {
    // Fails when the process already has a console; the streams then stay as they are.
    if (!AllocConsole())
        return;
    if (!freopen("CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (!freopen("CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    standin::RefreshOutputStreams();
}

} // namespace kivora::host
