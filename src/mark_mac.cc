// The macOS form of the marking: the quarantine properties of the file, set the
// way the platform documents (a resource property of its URL), so Gatekeeper
// checks the file before it can be run.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreServices/CoreServices.h>

#include "mark.h"

namespace {

CFStringRef cfString(const std::string& s) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(s.data()),
                                 static_cast<CFIndex>(s.size()), kCFStringEncodingUTF8, false);
}

CFURLRef cfURL(const std::string& s) {
  return CFURLCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(s.data()),
                              static_cast<CFIndex>(s.size()), kCFStringEncodingUTF8, nullptr);
}

}  // namespace

void markFromInternet(const std::string& path, const std::string& originURL,
                      const std::string& dataURL) {
  CFURLRef file = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.c_str()),
      static_cast<CFIndex>(path.size()), false);
  if (!file) return;
  CFMutableDictionaryRef props = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFStringRef agent = cfString("Corvalith Bridge");
  CFURLRef origin = cfURL(originURL);
  CFURLRef data = cfURL(dataURL);
  if (props && agent) {
    CFDictionarySetValue(props, kLSQuarantineTypeKey, kLSQuarantineTypeWebDownload);
    CFDictionarySetValue(props, kLSQuarantineAgentNameKey, agent);
    if (origin) CFDictionarySetValue(props, kLSQuarantineOriginURLKey, origin);
    if (data) CFDictionarySetValue(props, kLSQuarantineDataURLKey, data);
    // A refusal (a file system without extended attributes) leaves the file
    // unmarked; the download itself has succeeded, so nothing is reported.
    CFURLSetResourcePropertyForKey(file, kCFURLQuarantinePropertiesKey, props, nullptr);
  }
  if (data) CFRelease(data);
  if (origin) CFRelease(origin);
  if (agent) CFRelease(agent);
  if (props) CFRelease(props);
  CFRelease(file);
}
