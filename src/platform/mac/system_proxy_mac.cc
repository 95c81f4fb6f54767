// The system's proxy settings on macOS, as CFNetwork gives them for the current
// network: the manual web and secure web proxies, the bypass list and the
// simple-host-name switch. A value of another type than documented reads as
// absent, so a damaged preference gives no proxy rather than a wrong one.
#include <CFNetwork/CFNetwork.h>
#include <CoreFoundation/CoreFoundation.h>

#include <string>
#include <utility>

#include "platform/mac/cf_ref_mac.h"
#include "system_proxy.h"

namespace {

// The dictionary's value for key when it has the type typeID; the dictionary
// keeps owning it.
CFTypeRef valueOf(CFDictionaryRef dict, CFStringRef key, CFTypeID typeID) {
  CFTypeRef value = CFDictionaryGetValue(dict, key);
  if (!value || CFGetTypeID(value) != typeID) return nullptr;
  return value;
}

// An integer value; nothing when absent, not a number or not a whole one.
std::optional<long long> integerOf(CFDictionaryRef dict, CFStringRef key) {
  auto number = static_cast<CFNumberRef>(valueOf(dict, key, CFNumberGetTypeID()));
  long long n = 0;
  if (!number || !CFNumberGetValue(number, kCFNumberLongLongType, &n)) return std::nullopt;
  return n;
}

// A switch: on when present and non-zero, as the keys are documented.
bool flagOf(CFDictionaryRef dict, CFStringRef key) {
  if (auto boolean = static_cast<CFBooleanRef>(valueOf(dict, key, CFBooleanGetTypeID()))) {
    return CFBooleanGetValue(boolean);
  }
  std::optional<long long> n = integerOf(dict, key);
  return n && *n != 0;
}

// A string as UTF-8; "" when it is not a string or does not convert.
std::string utf8Of(CFTypeRef value) {
  if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return "";
  auto text = static_cast<CFStringRef>(value);
  if (const char* direct = CFStringGetCStringPtr(text, kCFStringEncodingUTF8)) return direct;
  CFIndex size =
      CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
  std::string out(static_cast<size_t>(size), '\0');
  if (!CFStringGetCString(text, out.data(), size, kCFStringEncodingUTF8)) return "";
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

SystemProxyServer serverOf(CFDictionaryRef dict, CFStringRef enable, CFStringRef host,
                           CFStringRef port) {
  SystemProxyServer server;
  server.Enabled = flagOf(dict, enable);
  server.Host = utf8Of(CFDictionaryGetValue(dict, host));
  std::optional<long long> n = integerOf(dict, port);
  if (n && *n >= 1 && *n <= 65535) server.Port = static_cast<int>(*n);
  return server;
}

}  // namespace

std::optional<SystemProxySettings> readSystemProxySettings() {
  CFRef<CFDictionaryRef> dict(CFNetworkCopySystemProxySettings());
  if (!dict) return std::nullopt;
  SystemProxySettings settings;
  settings.HTTP = serverOf(dict.get(), kCFNetworkProxiesHTTPEnable, kCFNetworkProxiesHTTPProxy,
                           kCFNetworkProxiesHTTPPort);
  settings.HTTPS = serverOf(dict.get(), kCFNetworkProxiesHTTPSEnable, kCFNetworkProxiesHTTPSProxy,
                            kCFNetworkProxiesHTTPSPort);
  settings.ExcludeSimpleHostnames = flagOf(dict.get(), kCFNetworkProxiesExcludeSimpleHostnames);
  if (auto list = static_cast<CFArrayRef>(
          valueOf(dict.get(), kCFNetworkProxiesExceptionsList, CFArrayGetTypeID()))) {
    CFIndex count = CFArrayGetCount(list);
    for (CFIndex i = 0; i < count; ++i) {
      std::string entry = utf8Of(CFArrayGetValueAtIndex(list, i));
      if (!entry.empty()) settings.Exceptions.push_back(std::move(entry));
    }
  }
  return settings;
}
