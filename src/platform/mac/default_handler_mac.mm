// The default handler on macOS: NSWorkspace from macOS 12 on, whose answer comes
// on a queue of its own and is waited for at most 5 s; Launch Services' older
// call before 12, which answers at once.
#include "default_handler.h"

#import <AppKit/AppKit.h>
#include <CoreServices/CoreServices.h>
#include <dispatch/dispatch.h>

void claimDefaultHandler(const std::string& appDir, const std::string& scheme) {
  @autoreleasepool {
    NSString* path = [NSString stringWithUTF8String:appDir.c_str()];
    NSString* name = [NSString stringWithUTF8String:scheme.c_str()];
    if (!path || !name) return;
    if (@available(macOS 12.0, *)) {
      NSURL* app = [NSURL fileURLWithPath:path isDirectory:YES];
      dispatch_semaphore_t done = dispatch_semaphore_create(0);
      [[NSWorkspace sharedWorkspace] setDefaultApplicationAtURL:app
                                           toOpenURLsWithScheme:name
                                              completionHandler:^(NSError*) {
                                                dispatch_semaphore_signal(done);
                                              }];
      dispatch_semaphore_wait(done, dispatch_time(DISPATCH_TIME_NOW, 5 * NSEC_PER_SEC));
      return;
    }
    NSBundle* bundle = [NSBundle bundleWithPath:path];
    NSString* identifier = bundle.bundleIdentifier;
    if (!identifier) return;
    LSSetDefaultHandlerForURLScheme((__bridge CFStringRef)name, (__bridge CFStringRef)identifier);
  }
}
