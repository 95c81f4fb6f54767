// The listener's event loop on macOS: a background application with no Dock
// icon whose delegate receives get-URL Apple events and hands each link text to
// goHandleOpenURL. The only file that uses AppKit and Foundation; it decides
// nothing about links.
#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include "link_events.h"

@interface CVBridgeAppDelegate : NSObject <NSApplicationDelegate>
- (void)handleGetURLEvent:(NSAppleEventDescriptor*)event
           withReplyEvent:(NSAppleEventDescriptor*)replyEvent;
@end

@implementation CVBridgeAppDelegate

- (void)applicationWillFinishLaunching:(NSNotification*)notification {
  (void)notification;
  [[NSAppleEventManager sharedAppleEventManager] setEventHandler:self
                                                     andSelector:@selector(handleGetURLEvent:
                                                                              withReplyEvent:)
                                                   forEventClass:kInternetEventClass
                                                      andEventID:kAEGetURL];
}

- (void)handleGetURLEvent:(NSAppleEventDescriptor*)event
           withReplyEvent:(NSAppleEventDescriptor*)replyEvent {
  (void)replyEvent;
  NSString* link = [[event paramDescriptorForKeyword:keyDirectObject] stringValue];
  // An event without a text carries no link; it leaves no trace.
  if (link == nil) return;
  // A windowless accessory app is App Nap's first candidate, and a napping
  // process has its timers and network work deferred. The download and the
  // hand-off are work the user asked for by clicking the link; the system may
  // still sleep when idle, as it would for a browser's download.
  [[NSProcessInfo processInfo]
      performActivityWithOptions:NSActivityUserInitiatedAllowingIdleSystemSleep
                          reason:@"Opening a clicked link"
                      usingBlock:^{
                        goHandleOpenURL([link UTF8String]);
                      }];
}

- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {
  (void)sender;
  // The program opens no window; only the end of the process stops it.
  return NO;
}

@end

// Neither the application (its delegate property is weak) nor the Apple event
// manager keeps the delegate alive; this static strong reference does, for the
// whole process. Without it the delegate goes at once under ARC and every link
// is lost.
static CVBridgeAppDelegate* appDelegate = nil;

extern "C" void RunURLListener(void) {
  @autoreleasepool {
    NSApplication* app = [NSApplication sharedApplication];
    [app setActivationPolicy:NSApplicationActivationPolicyAccessory];
    appDelegate = [[CVBridgeAppDelegate alloc] init];
    [app setDelegate:appDelegate];
    [app run];
  }
}
