#include "launch.h"

Status launchCommand(std::string_view, const std::vector<std::string>&, std::string_view) {
  return makeError("not yet");
}
Status openWithDefault(std::string_view) { return makeError("not yet"); }
Status runAndWait(std::string_view, const std::vector<std::string>&) { return makeError("not yet"); }
