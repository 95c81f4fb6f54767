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
#include "platform/mac/app_delegate_mac.h"

// Each link and each drain marker goes on the links' queue as an
// NSInvocationOperation of the delegate's handleLink: or linksDrained:: an
// operation object, not a block, since the lint's Objective-C runtime cannot
// message a block.
@interface CVBridgeAppDelegate ()
- (void)handleLink:(NSString*)link;
- (void)drainLinks;
- (void)linksDrained:(NSNumber*)count;
- (void)linksHandled:(NSNumber*)count;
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
  // A copy of its own, which the operation keeps: the event and its text go
  // when the handler returns.
  [links_ addOperation:[[NSInvocationOperation alloc] initWithTarget:self
                                                            selector:@selector(handleLink:)
                                                              object:[link copy]]];
}

// On the links' queue: one received link.
- (void)handleLink:(NSString*)link {
  @autoreleasepool {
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

- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender {
  // A quit ends the process only once every link received before it has been
  // handled: none is cut off in its download, and none queued is lost.
  if (quitting_ == nil) {
    quitting_ = sender;
    [self drainLinks];
  }
  return NSTerminateLater;
}

// Queues a marker behind the links received so far: once it runs, all of them
// have been handled. The operation retains its count, with ARC or without.
- (void)drainLinks {
  NSNumber* before = [NSNumber numberWithUnsignedInteger:received_];
  [links_ addOperation:[[NSInvocationOperation alloc] initWithTarget:self
                                                            selector:@selector(linksDrained:)
                                                              object:before]];
}

// On the links' queue, behind the links counted: the main thread is told so.
- (void)linksDrained:(NSNumber*)count {
  [self performSelectorOnMainThread:@selector(linksHandled:) withObject:count waitUntilDone:NO];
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
