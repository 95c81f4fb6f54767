/*
 * Folds unset and empty into one answer, so the fallback in tempDir covers both.
 */
#include "env.h"

#include <cstdlib>

std::optional<std::string> envValue(std::string_view name) {
  if (name.find('=') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  // The copy supplies the terminating NUL that a string_view may lack.
  const char* value = std::getenv(std::string(name).c_str());
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::string tempDir() {
  return envValue("TMPDIR").value_or("/tmp");
}
