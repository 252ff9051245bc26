/*
 * Keeps the installed interface in an atomic pointer and falls back to a stderr-writing object
 * while none is set, so UI() always returns something to call. BusyIndicator calls BeginBusy and
 * EndBusy through UI() at construction and destruction.
 */
#include "platform/UserInterface.h"

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

class FallbackUserInterface : public UserInterface {
public:
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s: %s\n", APP_CAPTION, text.c_str()); }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "%s: %s (answered No)\n", caption.c_str(), text.c_str());
    // The question still reaches stderr with its caption, and false is the answer No.
    return false;
  }
  bool ChooseFileToOpen(const std::string&, const std::string&, std::string&) override { return false; }
  bool AskProfileName(std::string&) override { return false; }
  void SetMainWindowTitle(const std::string&) override {}
  void SetClipboardText(const std::string&) override {}
  bool OpenWebPage(const std::string&) override { return false; }
};

FallbackUserInterface g_fallback;
std::atomic<UserInterface*> g_installed{nullptr};

} // namespace

UserInterface& UI() {
  UserInterface* ui = g_installed.load();
  return ui ? *ui : g_fallback;
}

// The exchange swaps in the new pointer and returns the old one in one atomic step, so the caller
// can reinstall it later.
UserInterface* SetUserInterface(UserInterface* ui) { return g_installed.exchange(ui); }

BusyIndicator::BusyIndicator(const std::string& statusText) { UI().BeginBusy(statusText); }

BusyIndicator::~BusyIndicator() { UI().EndBusy(); }

} // namespace platform
