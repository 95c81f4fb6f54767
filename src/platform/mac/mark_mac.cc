// The macOS form of the marking: the quarantine properties of the file, set the
// way the platform documents (a resource property of its URL), so Gatekeeper
// checks the file before it can be run. It sets the type, the agent and the
// data URL only: the origin URL is the page a download was started from, which
// the program never sees, and Launch Services asks that it not repeat the data URL.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreServices/CoreServices.h>

#include "mark.h"
#include "platform/mac/cf_ref_mac.h"

namespace {

CFRef<CFStringRef> cfString(std::string_view s) {
  return CFRef<CFStringRef>(
      CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(s.data()),
                              static_cast<CFIndex>(s.size()), kCFStringEncodingUTF8, false));
}

CFRef<CFURLRef> cfURL(const std::string& s) {
  return CFRef<CFURLRef>(
      CFURLCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(s.data()),
                           static_cast<CFIndex>(s.size()), kCFStringEncodingUTF8, nullptr));
}

}  // namespace

void markFromInternet(const std::string& path, const std::string& dataURL) {
  CFRef<CFURLRef> file(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.c_str()),
      static_cast<CFIndex>(path.size()), false));
  if (!file) return;
  CFRef<CFMutableDictionaryRef> props(CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFRef<CFStringRef> agent = cfString(kQuarantineAgentName);
  CFRef<CFURLRef> data = cfURL(dataURL);
  if (!props || !agent) return;
  CFDictionarySetValue(props.get(), kLSQuarantineTypeKey, kLSQuarantineTypeWebDownload);
  CFDictionarySetValue(props.get(), kLSQuarantineAgentNameKey, agent.get());
  if (data) CFDictionarySetValue(props.get(), kLSQuarantineDataURLKey, data.get());
  // A refusal (a file system without extended attributes) leaves the file
  // unmarked; the download itself has succeeded, so nothing is reported.
  CFURLSetResourcePropertyForKey(file.get(), kCFURLQuarantinePropertiesKey, props.get(), nullptr);
}
