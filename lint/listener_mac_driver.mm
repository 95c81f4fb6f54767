// Drives the real delegate of listener_mac.mm under GNUstep: a shim of the
// Apple event manager records the registration, fake descriptors stand in for
// get-URL events, a recording activity method of NSProcessInfo shows which work
// ran as a user-initiated activity, a recording goHandleOpenURL shows what
// reached the logic half, on which thread and how many at once (it can be held
// shut, as a long download holds its link), and a recording application
// answers the quit. Exits 0 when every check holds; never runs the
// application's event loop, only the main thread's run loop, which is where
// the queue's answers arrive.
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>
#include <objc/runtime.h>

#include "link_events.h"
#include "platform/mac/app_delegate_mac.h"

namespace {

using Clock = std::chrono::steady_clock;

// One call of goHandleOpenURL, as the logic half saw it.
struct Handled {
  std::string link;
  bool inActivity;
  bool onMainThread;
};

// What the links' queue records and the main thread reads: under mu.
std::mutex mu;
std::condition_variable gateChanged;
std::vector<Handled> handled;
std::vector<NSActivityOptions> activities;
bool gateOpen = true;  // shut, a call waits in goHandleOpenURL until it opens
int inside = 0;        // calls of goHandleOpenURL under way
int mostInside = 0;    // the most ever under way at once

// Set by the recording activity on the thread that runs its block.
thread_local bool inActivity = false;

// Written on the main thread only.
id registeredHandler = nil;
SEL registeredSelector = NULL;
AEEventClass registeredClass = 0;
AEEventID registeredID = 0;
int registrations = 0;
std::vector<NSQualityOfService> qualities;

// The delegate's answers to a quit: under mu, since a wrong one could come
// from the links' queue.
struct Reply {
  BOOL terminate;
  bool onMainThread;
  std::vector<std::string> handledBefore;  // the links handled when it came
};
std::vector<Reply> replies;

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

std::vector<std::string> handledLinks() {
  std::lock_guard<std::mutex> lock(mu);
  std::vector<std::string> links;
  for (const Handled& h : handled) links.push_back(h.link);
  return links;
}

void setGate(bool open) {
  std::lock_guard<std::mutex> lock(mu);
  gateOpen = open;
  gateChanged.notify_all();
}

// Runs the main thread's run loop, where the queue's messages to the main
// thread arrive, until done() holds or the time is up; true when it held.
bool runUntil(const std::function<bool()>& done, double seconds) {
  const Clock::time_point end =
      Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    NSDate* soon = [NSDate dateWithTimeIntervalSinceNow:0.01];
    if (![[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:soon]) usleep(1000);
  }
}

}  // namespace

extern "C" void goHandleOpenURL(const char* cURL) {
  const bool onMain = [NSThread isMainThread];
  std::unique_lock<std::mutex> lock(mu);
  ++inside;
  mostInside = std::max(mostInside, inside);
  // A held call on the main thread would never be let go: the main thread is
  // the one that opens the gate. It is recorded, and the check fails.
  if (!onMain) gateChanged.wait_for(lock, std::chrono::seconds(10), [] { return gateOpen; });
  // A little time inside, so that a second call running alongside would be seen.
  lock.unlock();
  usleep(2000);
  lock.lock();
  handled.push_back({cURL ? cURL : "<null>", inActivity, onMain});
  --inside;
}

namespace {

typedef void (^ActivityBlock)(void);

// Stands in for -[NSProcessInfo performActivityWithOptions:reason:usingBlock:]:
// records the options and runs the block at once, inside the activity.
void recordActivity(id self, SEL cmd, NSActivityOptions options, NSString* reason,
                    ActivityBlock block) {
  (void)self;
  (void)cmd;
  {
    std::lock_guard<std::mutex> lock(mu);
    activities.push_back(options);
  }
  if (reason == nil || [reason length] == 0) {
    fprintf(stderr, "FAIL: the activity gives no reason\n");
    _exit(1);
  }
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

@implementation NSOperationQueue (CVBridgeCompat)
- (void)setQualityOfService:(NSQualityOfService)qualityOfService {
  qualities.push_back(qualityOfService);
}
@end

// The application a quit comes from: it records the delegate's late answer.
// Never initialised, since GNUstep's application needs a display.
@interface CVRecordingApplication : NSApplication
@end

@implementation CVRecordingApplication
- (void)replyToApplicationShouldTerminate:(BOOL)shouldTerminate {
  std::vector<std::string> before = handledLinks();
  std::lock_guard<std::mutex> lock(mu);
  replies.push_back({shouldTerminate, [NSThread isMainThread] != NO, before});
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

// Delivers a get-URL event with a link as the direct object, as the Apple event
// manager would, and says how long the handler took.
double sendLink(const std::string& link) {
  const Clock::time_point start = Clock::now();
  [registeredHandler performSelector:registeredSelector
                          withObject:makeEvent(keyDirectObject, link.c_str())
                          withObject:nil];
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool handledCountIs(size_t n) {
  std::lock_guard<std::mutex> lock(mu);
  return handled.size() == n;
}

std::vector<Reply> repliesSoFar() {
  std::lock_guard<std::mutex> lock(mu);
  return replies;
}

bool insideIs(int n) {
  std::lock_guard<std::mutex> lock(mu);
  return inside == n;
}

void clearRecords() {
  std::lock_guard<std::mutex> lock(mu);
  handled.clear();
  activities.clear();
  replies.clear();
  mostInside = 0;
}

// Every handled link came off the main thread, inside one user-initiated
// activity that lets the system idle-sleep.
void checkEachInActivity(const std::string& what) {
  std::lock_guard<std::mutex> lock(mu);
  for (const Handled& h : handled) {
    check(h.inActivity, what + ": " + h.link + " handled inside the activity");
    check(!h.onMainThread, what + ": " + h.link + " handled off the main thread");
  }
  check(activities == std::vector<NSActivityOptions>(
                          handled.size(), NSActivityUserInitiatedAllowingIdleSystemSleep),
        what + ": one activity per link, user-initiated, idle sleep allowed");
}

// What each event gives the logic half: the link text, or nothing.
void checkEvents() {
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
  // A link sent after each event: once it has been handled, so has anything
  // the event queued before it.
  const std::string marker = "corvalith://marker";
  for (const Row& row : rows) {
    clearRecords();
    [registeredHandler performSelector:registeredSelector
                            withObject:makeEvent(row.keyword, row.text)
                            withObject:nil];
    sendLink(marker);
    std::vector<std::string> want = row.want;
    want.push_back(marker);
    check(runUntil([&] { return handledCountIs(want.size()); }, 10),
          std::string(row.name) + ": handled");
    check(handledLinks() == want, row.name);
    checkEachInActivity(row.name);
  }
}

// The handler only queues: it returns while the link before is still held in
// its download, and the links are then handled one at a time, in order.
void checkQueue() {
  clearRecords();
  setGate(false);
  const std::vector<std::string> links = {"corvalith://1", "corvalith://2", "corvalith://3",
                                          "corvalith://4", "corvalith://5"};
  double slowest = 0;
  for (const std::string& link : links) slowest = std::max(slowest, sendLink(link));
  check(slowest < 0.5, "the handler returns at once");
  check(handledCountIs(0), "no link is handled before the handler has returned");
  check(runUntil([] { return insideIs(1); }, 10), "the first link is being handled");
  // Held for a while: the links behind it wait.
  runUntil([] { return false; }, 0.2);
  check(insideIs(1) && handledCountIs(0), "the links behind a held one wait");
  setGate(true);
  check(runUntil([&] { return handledCountIs(links.size()); }, 10), "the queue: all handled");
  check(handledLinks() == links, "links are handled in order of arrival");
  {
    std::lock_guard<std::mutex> lock(mu);
    check(mostInside == 1, "links are handled one at a time");
  }
  checkEachInActivity("the queue");
}

// A quit is answered later, on the main thread, once every link received
// before the answer (even while it waited) has been handled.
void checkQuit(CVBridgeAppDelegate* delegate) {
  CVRecordingApplication* app = [CVRecordingApplication alloc];
  auto answered = [] { return !repliesSoFar().empty(); };

  clearRecords();
  check([delegate applicationShouldTerminate:app] == NSTerminateLater,
        "an idle quit is answered later");
  check(runUntil(answered, 10), "an idle quit is answered");
  runUntil([] { return false; }, 0.1);
  std::vector<Reply> got = repliesSoFar();
  check(got.size() == 1 && got[0].terminate && got[0].onMainThread,
        "an idle quit: one answer, yes, on the main thread");

  clearRecords();
  setGate(false);
  sendLink("corvalith://q1");
  sendLink("corvalith://q2");
  check(runUntil([] { return insideIs(1); }, 10), "a quit: the first link is being handled");
  check([delegate applicationShouldTerminate:app] == NSTerminateLater,
        "a quit during a link is answered later");
  sendLink("corvalith://q3");
  runUntil([] { return false; }, 0.2);
  check(repliesSoFar().empty(), "no answer while a link is held");
  setGate(true);
  check(runUntil(answered, 10), "a quit during a link is answered");
  runUntil([] { return false; }, 0.1);
  got = repliesSoFar();
  const std::vector<std::string> all = {"corvalith://q1", "corvalith://q2", "corvalith://q3"};
  check(got.size() == 1, "a quit during a link: one answer");
  if (!got.empty()) {
    check(got[0].terminate && got[0].onMainThread, "a quit during a link: yes, on the main thread");
    check(got[0].handledBefore == all,
          "a quit waits for every link received, also those that came while it waited");
  }
  checkEachInActivity("a quit");
}

}  // namespace

// The checks by group, each a test of its own; the registration's are made
// before every group, since each needs the registered handler.
int main(int argc, char** argv) {
  NSSetUncaughtExceptionHandler(&exitOnUncaught);
  const std::string group = argc > 1 ? argv[1] : "";
  if (group != "events" && group != "queue" && group != "quit") {
    fprintf(stderr, "usage: %s events|queue|quit\n", argv[0]);
    return 2;
  }
  @autoreleasepool {
    check(recordActivities(), "NSProcessInfo has performActivityWithOptions:reason:usingBlock:");
    CVBridgeAppDelegate* delegate = [[CVBridgeAppDelegate alloc] init];
    check(qualities == std::vector<NSQualityOfService>{NSQualityOfServiceUserInitiated},
          "the links' queue runs at the priority of work the user waits for");
    [delegate applicationWillFinishLaunching:nil];
    check(registrations == 1, "one handler registered");
    check(registeredHandler == delegate, "the delegate itself handles the events");
    check(registeredSelector != NULL &&
              std::string(sel_getName(registeredSelector)) == "handleGetURLEvent:withReplyEvent:",
          "the handler is handleGetURLEvent:withReplyEvent:");
    check(registeredClass == 0x4755524C && registeredID == 0x4755524C, "event class and ID 'GURL'");
    check([delegate applicationShouldTerminateAfterLastWindowClosed:nil] == NO,
          "closing the last window never ends the application");
    if (registeredHandler && registeredSelector) {
      if (group == "events") checkEvents();
      if (group == "queue") checkQueue();
      if (group == "quit") checkQuit(delegate);
    }
  }
  if (failures == 0) printf("all checks hold\n");
  return failures == 0 ? 0 : 1;
}
