// macOS only: a downloaded file's quarantine properties, read back through the
// same resource property the marking sets. Type, agent and the data URL (the
// URL the bytes came from, after redirects, with its token hidden), and no
// origin URL, which would name a page the program never saw.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreServices/CoreServices.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "download_fetch.h"
#include "http_server.h"
#include "mark.h"
#include "platform/mac/cf_ref_mac.h"
#include "support.h"

namespace {

// The UTF-8 text of a CFString, or of a CFURL's string; nullopt for anything else.
std::optional<std::string> text(CFTypeRef value) {
  if (!value) return std::nullopt;
  CFStringRef s = nullptr;
  if (CFGetTypeID(value) == CFStringGetTypeID()) s = static_cast<CFStringRef>(value);
  if (CFGetTypeID(value) == CFURLGetTypeID()) s = CFURLGetString(static_cast<CFURLRef>(value));
  if (!s) return std::nullopt;
  const CFIndex size =
      CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
  std::string out(static_cast<size_t>(size), '\0');
  if (!CFStringGetCString(s, out.data(), size, kCFStringEncodingUTF8)) return std::nullopt;
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

struct Quarantine {
  bool present = false;
  bool webDownload = false;
  std::optional<std::string> agent, dataURL, originURL;
};

Quarantine readQuarantine(const std::string& path) {
  Quarantine q;
  CFRef<CFURLRef> file(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.c_str()),
      static_cast<CFIndex>(path.size()), false));
  if (!file) return q;
  CFRef<CFTypeRef> value;
  if (CFURLCopyResourcePropertyForKey(file.get(), kCFURLQuarantinePropertiesKey, value.put(),
                                      nullptr) &&
      value && CFGetTypeID(value.get()) == CFDictionaryGetTypeID()) {
    auto props = static_cast<CFDictionaryRef>(value.get());
    q.present = true;
    CFTypeRef type = CFDictionaryGetValue(props, kLSQuarantineTypeKey);
    q.webDownload = type && CFEqual(type, kLSQuarantineTypeWebDownload);
    q.agent = text(CFDictionaryGetValue(props, kLSQuarantineAgentNameKey));
    q.dataURL = text(CFDictionaryGetValue(props, kLSQuarantineDataURLKey));
    q.originURL = text(CFDictionaryGetValue(props, kLSQuarantineOriginURLKey));
  }
  return q;
}

// The com.apple.quarantine attribute as `xattr -p com.apple.quarantine` prints
// it: "<flags>;<time>;<agent>;<event id>", flags and time in hexadecimal.
std::vector<std::string> quarantineAttribute(const std::string& path) {
  char value[1024];
  const ssize_t n = getxattr(path.c_str(), "com.apple.quarantine", value, sizeof value, 0, 0);
  std::vector<std::string> fields;
  if (n < 0) return fields;
  std::string text(value, static_cast<size_t>(n));
  size_t start = 0;
  for (size_t semi; (semi = text.find(';', start)) != std::string::npos; start = semi + 1) {
    fields.push_back(text.substr(start, semi - start));
  }
  fields.push_back(text.substr(start));
  return fields;
}

bool isHex(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

TEST(MarkMac, DownloadCarriesTypeAgentAndRedactedDataURLOnly) {
  TestHttpServer server;
  ScriptedResponse model;
  model.body = "solid x\nendsolid x\n";
  server.route("/cube.stl", model);
  server.route("/start", redirectTo(302, server.url("/cube.stl?token=abc&v=2")));
  TempDir dir;
  Result<std::string> stored =
      downloadText(server.url("/start?token=first"), {dir.path, "cube.stl"});
  ASSERT_TRUE(stored.ok()) << stored.error->message;

  // What Gatekeeper and `xattr` see on the file itself.
  std::vector<std::string> fields = quarantineAttribute(stored.value);
  ASSERT_EQ(fields.size(), 4u) << "no com.apple.quarantine attribute of four fields";
  EXPECT_EQ(fields[0].size(), 4u);
  EXPECT_TRUE(isHex(fields[0])) << fields[0];
  EXPECT_TRUE(isHex(fields[1])) << fields[1];
  EXPECT_EQ(fields[2], std::string(kQuarantineAgentName));

  // What Launch Services gives back for the same file, the data URL included.
  Quarantine q = readQuarantine(stored.value);
  ASSERT_TRUE(q.present);
  EXPECT_TRUE(q.webDownload);
  EXPECT_EQ(q.agent, std::string(kQuarantineAgentName));
  EXPECT_EQ(q.dataURL, server.url("/cube.stl?token=REDACTED&v=2"));
  EXPECT_EQ(q.originURL, std::nullopt);
}

}  // namespace
