// Drives the real delegate of listener_mac.mm under GNUstep: a shim of the
// Apple event manager records the registration, fake descriptors stand in for
// get-URL events, and a recording goHandleOpenURL shows what reached the logic
// half. Exits 0 when every row holds; never runs the application's event loop.
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include "listener.h"

@interface CVBridgeAppDelegate : NSObject
- (void)applicationWillFinishLaunching:(NSNotification*)notification;
- (void)handleGetURLEvent:(NSAppleEventDescriptor*)event
           withReplyEvent:(NSAppleEventDescriptor*)replyEvent;
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender;
@end

namespace {

std::vector<std::string> received;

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
}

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
      if (!registeredHandler || !registeredSelector) break;
      [registeredHandler performSelector:registeredSelector
                              withObject:makeEvent(row.keyword, row.text)
                              withObject:nil];
      check(received == row.want, row.name);
    }
  }
  if (failures == 0) printf("all rows hold\n");
  return failures == 0 ? 0 : 1;
}
