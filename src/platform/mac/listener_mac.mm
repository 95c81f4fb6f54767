// The listener's event loop on macOS: a background application with no Dock
// icon whose delegate receives get-URL Apple events and hands each link text to
// goHandleOpenURL on a queue of its own. The only file that uses AppKit's event
// loop; it decides nothing about links.
//
// The event loop stays free while a link is handled: a download of minutes on
// the main thread would keep the progress panel and the failure alert from
// being drawn and show the application as not responding. So the handler only
// queues the link and returns. The queue runs one link at a time, in order of
// arrival, off the main thread; the interface stays on the main thread.
#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include "link_events.h"

// One received link, handled on the links' queue.
@interface CVBridgeLinkOperation : NSOperation {
  NSString* link_;
}
- (instancetype)initWithLink:(NSString*)link;
@end

@implementation CVBridgeLinkOperation

- (instancetype)initWithLink:(NSString*)link {
  if ((self = [super init])) {
    // A copy of its own: the event and its text go when the handler returns.
    link_ = [link copy];
  }
  return self;
}

- (void)main {
  @autoreleasepool {
    NSString* link = link_;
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
}

@end

@class CVBridgeAppDelegate;

// Queued behind the links received so far: once it runs, all of them have been
// handled, and it tells the main thread so.
@interface CVBridgeDrainOperation : NSOperation {
  CVBridgeAppDelegate* delegate_;
  NSUInteger linksBefore_;
}
- (instancetype)initWithDelegate:(CVBridgeAppDelegate*)delegate linksBefore:(NSUInteger)count;
@end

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
- (void)handleGetURLEvent:(NSAppleEventDescriptor*)event
           withReplyEvent:(NSAppleEventDescriptor*)replyEvent;
- (void)linksHandled:(NSNumber*)count;
@end

@implementation CVBridgeDrainOperation

- (instancetype)initWithDelegate:(CVBridgeAppDelegate*)delegate linksBefore:(NSUInteger)count {
  if ((self = [super init])) {
    delegate_ = delegate;
    linksBefore_ = count;
  }
  return self;
}

- (void)main {
  [delegate_ performSelectorOnMainThread:@selector(linksHandled:)
                              withObject:[NSNumber numberWithUnsignedInteger:linksBefore_]
                           waitUntilDone:NO];
}

@end

@implementation CVBridgeAppDelegate

- (instancetype)init {
  if ((self = [super init])) {
    links_ = [[NSOperationQueue alloc] init];
    [links_ setMaxConcurrentOperationCount:1];
    [links_ setName:@"Corvalith Bridge links"];
    // A queue of one's own runs at background priority unless told otherwise,
    // which throttles its disk and network work: these are links the user
    // clicked and waits for.
    [links_ setQualityOfService:NSQualityOfServiceUserInitiated];
  }
  return self;
}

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
  ++received_;
  [links_ addOperation:[[CVBridgeLinkOperation alloc] initWithLink:link]];
}

- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender {
  // A quit ends the process only once every link received before it has been
  // handled: none is cut off in its download, and none queued is lost.
  if (quitting_ == nil) {
    quitting_ = sender;
    [self drainLinks];
  }
  return NSTerminateLater;
}

- (void)drainLinks {
  [links_ addOperation:[[CVBridgeDrainOperation alloc] initWithDelegate:self
                                                            linksBefore:received_]];
}

- (void)linksHandled:(NSNumber*)count {
  if (quitting_ == nil) return;
  // Links that came while the quit waited are waited for as well.
  if ([count unsignedIntegerValue] != received_) {
    [self drainLinks];
    return;
  }
  NSApplication* app = quitting_;
  quitting_ = nil;
  [app replyToApplicationShouldTerminate:YES];
}

- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {
  (void)sender;
  // The program's only windows are its progress panels and alerts; only a
  // quit ends it.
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
