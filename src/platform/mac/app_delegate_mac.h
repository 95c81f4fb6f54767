// The application's delegate: the one Objective-C class of the program. The
// listener (listener_mac.mm) gives it the get-URL events, the links' queue and
// the answer to a quit; the feedback (feedback_mac.mm) adds the main thread's
// half of the progress panel and the failure alerts as a category. Everything
// else on macOS is plain functions over plain structs.
#pragma once

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

@interface CVBridgeAppDelegate : NSObject <NSApplicationDelegate> {
  // Every link, in order of arrival. A serial operation queue runs operations
  // of the same priority that are always ready in the order they were added;
  // these have no dependencies and keep the default priority.
  NSOperationQueue* links_;
  // Main thread only: the links received so far, and the application whose
  // quit waits for them (nil when none does).
  NSUInteger received_;
  NSApplication* quitting_;
}
- (void)applicationWillFinishLaunching:(NSNotification*)notification;
- (void)handleGetURLEvent:(NSAppleEventDescriptor*)event
           withReplyEvent:(NSAppleEventDescriptor*)replyEvent;
- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender;
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender;
@end
