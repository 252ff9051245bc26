/*
 * Sends fatal renderer messages to a replaceable handler, which by default writes them to stderr
 * with a newline, then flushes stderr and exits with EXIT_FAILURE.
 */
#include "render/GLFatal.h"

#include <cstdio>
#include <cstdlib>

namespace {

void WriteToStderr(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
}

FatalMessageHandler g_handler = &WriteToStderr;

} // namespace

void SetFatalMessageHandler(FatalMessageHandler handler) { g_handler = handler ? handler : &WriteToStderr; }

void FatalGLError(const std::string& message) {
  g_handler(message);
  std::fflush(stderr);
  std::exit(EXIT_FAILURE);
}
