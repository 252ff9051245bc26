/* Preloaded into the program by signal_smoke.sh: sends the program SIGTERM
 * at the moment it begins to catch the termination signals, that is during
 * start-up, after the main window exists and before the main loop first
 * turns. The caught signal waits in the program's pipe until the loop reads
 * it, and the case named on the command line is still to be opened then.
 * Every other call of sigaction passes through unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

typedef int (*SigactionFunction)(int, const struct sigaction*, struct sigaction*);

int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) {
  static SigactionFunction real;
  static int sent;
  if (!real) real = (SigactionFunction)dlsym(RTLD_NEXT, "sigaction");
  const int result = real(signal, action, previous);
  /* The program's catcher: a handler of its own for SIGTERM that holds back
   * SIGHUP and SIGINT while it runs. */
  if (result == 0 && !sent && signal == SIGTERM && action && action->sa_handler != SIG_DFL &&
      action->sa_handler != SIG_IGN && sigismember(&action->sa_mask, SIGHUP) == 1 &&
      sigismember(&action->sa_mask, SIGINT) == 1) {
    sent = 1;
    kill(getpid(), SIGTERM);
  }
  return result;
}
