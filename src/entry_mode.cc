// The dispatch rules of main, as a pure function over argc and argv.
#include "entry_mode.h"

#include <string_view>

#include "text.h"

namespace {

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "-psn_0_12345": Launch Services has been seen to add it on the first start
// after a Gatekeeper prompt, with the get-URL event still to come. Read as a
// link it would be a failed request, and the event that carries the real link
// would never be received; no corvalith link can have this form.
bool isProcessSerialNumber(std::string_view arg) {
  constexpr std::string_view prefix = "-psn_";
  if (!hasPrefix(arg, prefix)) return false;
  std::string_view rest = arg.substr(prefix.size());
  const size_t sep = rest.find('_');
  if (sep == std::string_view::npos) return false;
  return allDigits(rest.substr(0, sep)) && allDigits(rest.substr(sep + 1));
}

}  // namespace

EntryChoice chooseEntryMode(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return {EntryMode::Listener, ""};
  std::string arg = trimSpace(argv[1]);
  if (isProcessSerialNumber(arg)) return {EntryMode::Listener, ""};
  if (arg.empty() || arg == "-h" || arg == "--help") return {EntryMode::Usage, std::move(arg)};
  if (arg == "install" || arg == "--install") return {EntryMode::Install, std::move(arg)};
  if (arg == "--uninstall") return {EntryMode::Uninstall, std::move(arg)};
  if (arg == "--version") return {EntryMode::Version, std::move(arg)};
  return {EntryMode::OpenRequest, std::move(arg)};
}
