// Drives the real delegate of listener_mac.mm under GNUstep: a shim of the
// Apple event manager records the registration, fake descriptors stand in for
// get-URL events, a recording activity method of NSProcessInfo shows which work
// ran as a user-initiated activity, and a recording goHandleOpenURL shows what
// reached the logic half. Exits 0 when every row holds; never runs the
// application's event loop.
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>
#include <objc/runtime.h>

#include "link_events.h"

@interface CVBridgeAppDelegate : NSObject
- (void)applicationWillFinishLaunching:(NSNotification*)notification;
- (void)handleGetURLEvent:(NSAppleEventDescriptor*)event
           withReplyEvent:(NSAppleEventDescriptor*)replyEvent;
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender;
@end

namespace {

std::vector<std::string> received;
// For each received link: whether it came inside an activity, and its options.
std::vector<bool> receivedInActivity;
std::vector<NSActivityOptions> activities;
bool inActivity = false;

id registeredHandler = nil;
SEL registeredSelector = NULL;
AEEventClass registeredClass = 0;
AEEventID registeredID = 0;
int registrations = 0;

int failures = 0;

void check(bool ok, const std::string& what) {
  if (ok) return;
  fprintf(stderr, "FAIL: %s\n", what.c_str());
  ++failures;
}

// GNUstep answers an uncaught exception with a modal panel that ignores
// SIGTERM; end at once instead, so that a fault fails the run.
void exitOnUncaught(NSException* exception) {
  fprintf(stderr, "uncaught exception: %s\n", [[exception description] UTF8String]);
  _exit(2);
}

}  // namespace

extern "C" void goHandleOpenURL(const char* cURL) {
  received.push_back(cURL ? cURL : "<null>");
  receivedInActivity.push_back(inActivity);
}

namespace {

typedef void (^ActivityBlock)(void);

// Stands in for -[NSProcessInfo performActivityWithOptions:reason:usingBlock:]:
// records the options and runs the block at once, inside the activity.
void recordActivity(id self, SEL cmd, NSActivityOptions options, NSString* reason,
                    ActivityBlock block) {
  (void)self;
  (void)cmd;
  activities.push_back(options);
  check(reason != nil && [reason length] > 0, "the activity gives a reason");
  inActivity = true;
  block();
  inActivity = false;
}

// Puts recordActivity in place of the method on the class of the shared
// process information object, which is the one the listener asks.
bool recordActivities() {
  SEL sel = @selector(performActivityWithOptions:reason:usingBlock:);
  Class cls = object_getClass([NSProcessInfo processInfo]);
  Method method = class_getInstanceMethod(cls, sel);
  if (method == NULL) return false;
  class_replaceMethod(cls, sel, reinterpret_cast<IMP>(&recordActivity),
                      method_getTypeEncoding(method));
  return true;
}

}  // namespace

// A descriptor with an optional text and parameters by keyword.
@interface CVFakeDescriptor : NSAppleEventDescriptor {
 @public
  NSString* text;
  NSMutableDictionary* params;
}
@end

@implementation CVFakeDescriptor
- (NSAppleEventDescriptor*)paramDescriptorForKeyword:(AEKeyword)keyword {
  return [params objectForKey:[NSNumber numberWithUnsignedInt:keyword]];
}
- (NSString*)stringValue {
  return text;
}
@end

@implementation NSAppleEventDescriptor (CVBridgeCompat)
- (NSAppleEventDescriptor*)paramDescriptorForKeyword:(AEKeyword)keyword {
  (void)keyword;
  return nil;
}
- (NSString*)stringValue {
  return nil;
}
@end

@implementation NSAppleEventManager (CVBridgeCompat)
+ (NSAppleEventManager*)sharedAppleEventManager {
  static NSAppleEventManager* shared = [[NSAppleEventManager alloc] init];
  return shared;
}
- (void)setEventHandler:(id)handler
            andSelector:(SEL)handleEventSelector
          forEventClass:(AEEventClass)eventClass
             andEventID:(AEEventID)eventID {
  registeredHandler = handler;
  registeredSelector = handleEventSelector;
  registeredClass = eventClass;
  registeredID = eventID;
  ++registrations;
}
@end

@implementation NSApplication (CVBridgeCompat)
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy {
  (void)activationPolicy;
  return YES;
}
@end

namespace {

// An event whose parameter under keyword holds text; keyword 0 gives an event
// without parameters, a null text a parameter that holds no text.
NSAppleEventDescriptor* makeEvent(AEKeyword keyword, const char* text) {
  CVFakeDescriptor* event = [[CVFakeDescriptor alloc] init];
  event->params = [[NSMutableDictionary alloc] init];
  if (keyword != 0) {
    CVFakeDescriptor* param = [[CVFakeDescriptor alloc] init];
    param->text = text ? [[NSString alloc] initWithUTF8String:text] : nil;
    [event->params setObject:param forKey:[NSNumber numberWithUnsignedInt:keyword]];
  }
  return event;
}

}  // namespace

int main() {
  NSSetUncaughtExceptionHandler(&exitOnUncaught);
  @autoreleasepool {
    check(recordActivities(), "NSProcessInfo has performActivityWithOptions:reason:usingBlock:");
    CVBridgeAppDelegate* delegate = [[CVBridgeAppDelegate alloc] init];
    [delegate applicationWillFinishLaunching:nil];
    check(registrations == 1, "one handler registered");
    check(registeredHandler == delegate, "the delegate itself handles the events");
    check(registeredSelector != NULL &&
              std::string(sel_getName(registeredSelector)) == "handleGetURLEvent:withReplyEvent:",
          "the handler is handleGetURLEvent:withReplyEvent:");
    check(registeredClass == 0x4755524C && registeredID == 0x4755524C, "event class and ID 'GURL'");
    check([delegate applicationShouldTerminateAfterLastWindowClosed:nil] == NO,
          "closing the last window never ends the application");

    const std::string link = "corvalith://open?url=http%3A%2F%2F127.0.0.1%2Fa.stl";
    const std::string utf8 =
        "corvalith://open?url=http%3A%2F%2F127.0.0.1%2Fa.stl&filename=W\xC3\xBCrfel";
    struct Row {
      const char* name;
      AEKeyword keyword;
      const char* text;
      std::vector<std::string> want;
    } rows[] = {
        {"a link", keyDirectObject, link.c_str(), {link}},
        {"a UTF-8 link comes through byte for byte", keyDirectObject, utf8.c_str(), {utf8}},
        {"an empty text is still a text", keyDirectObject, "", {""}},
        {"no direct object", 0, nullptr, {}},
        {"a direct object without text", keyDirectObject, nullptr, {}},
        {"the link under another keyword", 0x75726C20 /* 'url ' */, link.c_str(), {}},
    };
    for (const Row& row : rows) {
      received.clear();
      receivedInActivity.clear();
      activities.clear();
      if (!registeredHandler || !registeredSelector) break;
      [registeredHandler performSelector:registeredSelector
                              withObject:makeEvent(row.keyword, row.text)
                              withObject:nil];
      check(received == row.want, row.name);
      // Each link is handled inside one user-initiated activity that lets the
      // system idle-sleep; an event without a link starts none.
      check(receivedInActivity == std::vector<bool>(row.want.size(), true),
            std::string(row.name) + ": handled inside the activity");
      check(activities == std::vector<NSActivityOptions>(
                              row.want.size(), NSActivityUserInitiatedAllowingIdleSystemSleep),
            std::string(row.name) + ": one activity, user-initiated, idle sleep allowed");
    }
  }
  if (failures == 0) printf("all rows hold\n");
  return failures == 0 ? 0 : 1;
}
