// The feedback on macOS: a small panel with a long download's progress and a
// Cancel button, and an alert for a failed link with Show Log.
//
// The logic calls the Feedback's members on the links' queue (listener_mac.mm),
// never on the main thread; AppKit is used on the main thread only, reached
// with performSelectorOnMainThread:, which runs one thread's calls in the order
// they were made and in the run loop's common modes, so that a panel is still
// drawn and updated while an alert is up. The queue never waits for the
// interface: a link whose failure is on screen does not hold up the next one.
//
// The main thread's half is a category of class methods of the application's
// delegate, over the plain state below: the members work whether or not a
// delegate object exists, and are made before the listener makes it. In the
// command-line mode the links run on the main thread, which never runs its
// run loop: the calls queued for it never run, and that mode shows neither
// panel nor alert, only the log and the terminal.
#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/mac/app_delegate_mac.h"
#include "platform_feedback.h"
#include "text.h"

namespace {

// The texts come from the log's lines, which keep a link's bytes as they came;
// NSString takes only valid UTF-8.
NSString* toNSString(const std::string& text) {
  const std::string valid = repairUTF8(text);
  NSString* s = [[NSString alloc] initWithBytes:valid.data()
                                         length:valid.size()
                                       encoding:NSUTF8StringEncoding];
  return s != nil ? s : @"";
}

// A one-line label, cut in the middle when it is too long: the end of a file
// name tells its type.
NSTextField* makeLabel(NSRect frame, NSFont* font) {
  NSTextField* label = [[NSTextField alloc] initWithFrame:frame];
  [label setEditable:NO];
  [label setSelectable:NO];
  [label setBezeled:NO];
  [label setDrawsBackground:NO];
  [label setFont:font];
  [[label cell] setWraps:NO];
  [[label cell] setLineBreakMode:NSLineBreakByTruncatingMiddle];
  return label;
}

// The name the panel's title bar shows: the bundle's, as the Finder shows it.
NSString* applicationName() {
  id name = [[NSBundle mainBundle] objectForInfoDictionaryKey:@"CFBundleDisplayName"];
  if ([name isKindOfClass:[NSString class]] && [name length] > 0) return name;
  return [[NSProcessInfo processInfo] processName];
}

// The keys of what the links' queue hands to the main thread: an update of the
// panel (title, detail, percent: -1 when the length is unknown, download: which
// one it belongs to) or a failure to show (title, body, log: absent when the
// log writes to standard error).
NSString* const kTitle = @"title";
NSString* const kDetail = @"detail";
NSString* const kPercent = @"percent";
NSString* const kDownload = @"download";
NSString* const kBody = @"body";
NSString* const kLogFile = @"log";

// The panel and the alerts of the process. The counters are shared with the
// links' queue; everything else is the main thread's.
struct FeedbackState {
  // Each download gets a number: the one whose progress is shown now, and the
  // one the user stopped. A Cancel clicked after its download has ended thus
  // never stops the next one.
  std::atomic<uint64_t> current{1};
  std::atomic<uint64_t> stopped{0};

  NSPanel* panel = nil;
  NSTextField* title = nil;
  NSProgressIndicator* bar = nil;
  NSTextField* detail = nil;
  NSButton* cancel = nil;
  uint64_t panelDownload = 0;  // the download the panel shows
  bool stopping = false;       // its Cancel has been clicked

  NSMutableArray* failures = nil;  // waiting for their alert, oldest first
  bool showingFailures = false;    // an alert is up or about to be
};

// Made on first use and never destroyed: it lives as long as the process, and
// a teardown at exit could release AppKit objects off the main thread.
FeedbackState& state() {
  static FeedbackState* const shown = new FeedbackState;
  return *shown;
}

}  // namespace

// The main thread's half of the feedback; the Cancel button's target is the
// class itself.
@interface CVBridgeAppDelegate (Feedback)
+ (void)showProgress:(NSDictionary*)figures;
+ (void)cancelClicked:(id)sender;
+ (void)closeProgress;
+ (void)addFailure:(NSDictionary*)failure;
+ (void)showFailures;
@end

@implementation CVBridgeAppDelegate (Feedback)

+ (void)makePanel {
  FeedbackState& ui = state();
  const CGFloat width = 380, height = 112, margin = 20;
  ui.panel = [[NSPanel alloc]
      initWithContentRect:NSMakeRect(0, 0, width, height)
                styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskUtilityWindow |
                          NSWindowStyleMaskNonactivatingPanel
                  backing:NSBackingStoreBuffered
                    defer:YES];
  [ui.panel setTitle:applicationName()];
  [ui.panel setReleasedWhenClosed:NO];
  // The application is never the active one while it downloads: the panel
  // must neither hide nor take the keyboard from the browser, and it stays in
  // view on every desktop.
  [ui.panel setHidesOnDeactivate:NO];
  [ui.panel setFloatingPanel:YES];
  [ui.panel setBecomesKeyOnlyIfNeeded:YES];
  [ui.panel setCollectionBehavior:NSWindowCollectionBehaviorCanJoinAllSpaces];
  // Cancel still works while the alert of an earlier link is up.
  [ui.panel setWorksWhenModal:YES];

  NSView* content = [ui.panel contentView];
  ui.title = makeLabel(NSMakeRect(margin, 76, width - 2 * margin, 18),
                       [NSFont boldSystemFontOfSize:[NSFont systemFontSize]]);
  [content addSubview:ui.title];

  ui.bar =
      [[NSProgressIndicator alloc] initWithFrame:NSMakeRect(margin, 50, width - 2 * margin, 20)];
  [ui.bar setMinValue:0];
  [ui.bar setMaxValue:100];
  [content addSubview:ui.bar];

  const CGFloat buttonWidth = 96;
  ui.cancel = [[NSButton alloc]
      initWithFrame:NSMakeRect(width - margin - buttonWidth + 6, 12, buttonWidth, 32)];
  [ui.cancel setBezelStyle:NSBezelStyleRounded];
  [ui.cancel setTitle:@"Cancel"];
  [ui.cancel setKeyEquivalent:@"\033"];
  [ui.cancel setTarget:self];
  [ui.cancel setAction:@selector(cancelClicked:)];
  [content addSubview:ui.cancel];

  ui.detail = makeLabel(NSMakeRect(margin, 20, width - 3 * margin - buttonWidth, 16),
                        [NSFont systemFontOfSize:[NSFont smallSystemFontSize]]);
  [content addSubview:ui.detail];

  [ui.panel center];
}

+ (void)showProgress:(NSDictionary*)figures {
  FeedbackState& ui = state();
  if (ui.panel == nil) [self makePanel];
  const uint64_t download = [[figures objectForKey:kDownload] unsignedLongLongValue];
  if (download != ui.panelDownload) {
    ui.panelDownload = download;
    ui.stopping = false;
    [ui.cancel setEnabled:YES];
  }
  NSString* title = [figures objectForKey:kTitle];
  [ui.title setStringValue:title];
  [ui.title setToolTip:title];
  // A bar that fills when the length is known, one that only moves otherwise.
  const NSInteger percent = [[figures objectForKey:kPercent] integerValue];
  const BOOL known = percent >= 0;
  if (known == [ui.bar isIndeterminate]) [ui.bar setIndeterminate:!known];
  if (known) {
    [ui.bar stopAnimation:nil];
    [ui.bar setDoubleValue:static_cast<double>(percent)];
  } else {
    [ui.bar startAnimation:nil];
  }
  // Once stopping, the panel says so until the download has ended.
  if (!ui.stopping) [ui.detail setStringValue:[figures objectForKey:kDetail]];
  [ui.panel orderFrontRegardless];
}

+ (void)cancelClicked:(id)sender {
  (void)sender;
  FeedbackState& ui = state();
  if (ui.panel == nil || ui.stopping) return;
  ui.stopping = true;
  ui.stopped.store(ui.panelDownload);
  [ui.cancel setEnabled:NO];
  [ui.detail setStringValue:[NSString stringWithUTF8String:"Cancelling\u2026"]];
}

+ (void)closeProgress {
  FeedbackState& ui = state();
  if (ui.panel == nil) return;
  [ui.bar stopAnimation:nil];
  [ui.panel orderOut:nil];
  ui.panel = nil;
  ui.title = nil;
  ui.bar = nil;
  ui.detail = nil;
  ui.cancel = nil;
  ui.stopping = false;
}

+ (void)addFailure:(NSDictionary*)failure {
  FeedbackState& ui = state();
  if (ui.failures == nil) ui.failures = [[NSMutableArray alloc] init];
  [ui.failures addObject:failure];
  if (ui.showingFailures) return;
  ui.showingFailures = true;
  // From a timer of the run loop's own, not from inside this call: the alert's
  // modal loop run in here would hold back the calls for the main thread that
  // were queued along with this one, and they could then come after later ones.
  [self performSelector:@selector(showFailures) withObject:nil afterDelay:0];
}

// One alert at a time, oldest first; failures that come while one is up wait
// for it to be dismissed. Each stays in the list until its alert is done, so
// that the list keeps it alive without ARC as well.
+ (void)showFailures {
  FeedbackState& ui = state();
  while ([ui.failures count] > 0) {
    NSDictionary* failure = [ui.failures objectAtIndex:0];
    NSString* logFile = [failure objectForKey:kLogFile];
    NSAlert* alert = [[NSAlert alloc] init];
    [alert setAlertStyle:NSAlertStyleWarning];
    [alert setMessageText:[failure objectForKey:kTitle]];
    [alert setInformativeText:[failure objectForKey:kBody]];
    [alert addButtonWithTitle:@"OK"];
    if (logFile != nil) [alert addButtonWithTitle:@"Show Log"];
    // An application without a Dock icon is not active unless it asks to be,
    // and an alert of an inactive one opens behind the browser.
    [NSApp activateIgnoringOtherApps:YES];
    const NSInteger answer = [alert runModal];
    if (logFile != nil && answer == NSAlertSecondButtonReturn) {
      NSURL* log = [NSURL fileURLWithPath:logFile];
      [[NSWorkspace sharedWorkspace] activateFileViewerSelectingURLs:[NSArray arrayWithObject:log]];
    }
    [ui.failures removeObjectAtIndex:0];
  }
  ui.showingFailures = false;
}

@end

Feedback platformFeedback() {
  Feedback shown;
  shown.Progress = [](const DownloadProgress& p) {
    @autoreleasepool {
      const std::optional<int> percent = progressPercent(p);
      NSDictionary* figures = [NSDictionary
          dictionaryWithObjectsAndKeys:toNSString(progressTitle(p)), kTitle,
                                       toNSString(progressText(p)), kDetail,
                                       [NSNumber numberWithInteger:percent ? *percent : -1],
                                       kPercent,
                                       [NSNumber numberWithUnsignedLongLong:state().current.load()],
                                       kDownload, nil];
      [CVBridgeAppDelegate performSelectorOnMainThread:@selector(showProgress:)
                                            withObject:figures
                                         waitUntilDone:NO];
    }
  };
  shown.ProgressDone = [] {
    @autoreleasepool {
      state().current.fetch_add(1);
      [CVBridgeAppDelegate performSelectorOnMainThread:@selector(closeProgress)
                                            withObject:nil
                                         waitUntilDone:NO];
    }
  };
  shown.Failure = [](const FailureNotice& f) {
    @autoreleasepool {
      NSMutableDictionary* failure = [NSMutableDictionary dictionary];
      [failure setObject:toNSString(failureTitle(f)) forKey:kTitle];
      [failure setObject:toNSString(failureBody(f)) forKey:kBody];
      // A path as the file system spells it, not repaired: the Finder must find it.
      if (!f.LogFile.empty()) {
        NSString* logFile =
            [[NSFileManager defaultManager] stringWithFileSystemRepresentation:f.LogFile.data()
                                                                        length:f.LogFile.size()];
        if (logFile != nil) [failure setObject:logFile forKey:kLogFile];
      }
      [CVBridgeAppDelegate performSelectorOnMainThread:@selector(addFailure:)
                                            withObject:failure
                                         waitUntilDone:NO];
    }
  };
  shown.Cancelled = [] { return state().stopped.load() == state().current.load(); };
  return shown;
}
