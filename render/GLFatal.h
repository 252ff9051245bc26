// GLFatal: how the renderer ends the process when the graphics card lacks
// what the program needs (3-D textures, GLSL) or a shader fails to build.
// The message goes to the installed handler (the application shows it in a
// modal message box with an OK button); then the process ends with exit
// code 1, so that a script or a launcher sees a failed start. Without a
// handler the message is written to the standard error stream.
#pragma once

#include <string>

using FatalMessageHandler = void (*)(const std::string& message);

// Installs the handler (nullptr restores the default).
void SetFatalMessageHandler(FatalMessageHandler handler);

// Shows the message and ends the process with exit code 1.
[[noreturn]] void FatalGLError(const std::string& message);
