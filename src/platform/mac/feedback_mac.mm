// The feedback on macOS: a small panel with a long download's progress and a
// Cancel button, and an alert for a failed link with Show Log.
//
// The logic calls the Feedback's members on the links' queue (listener_mac.mm),
// never on the main thread; AppKit is used on the main thread only, reached
// with performSelectorOnMainThread:, which runs one thread's calls in the order
// they were made and in the run loop's common modes, so that a panel is still
// drawn and updated while an alert is up. The queue never waits for the
// interface: a link whose failure is on screen does not hold up the next one.
#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace

// One update of the panel, handed from the links' queue to the main thread.
@interface CVProgressFigures : NSObject {
 @public
  NSString* title_;
  NSString* detail_;
  NSInteger percent_;  // -1 when the length is unknown
  uint64_t download_;  // which download it belongs to
}
@end

@implementation CVProgressFigures
@end

// One failure to show, handed from the links' queue to the main thread.
@interface CVFailureText : NSObject {
 @public
  NSString* title_;
  NSString* body_;
  NSString* logFile_;  // nil when the log writes to standard error
}
@end

@implementation CVFailureText
@end

// The panel and the alerts. The counters are shared with the links' queue;
// everything else is the main thread's.
@interface CVFeedbackController : NSObject {
  // Each download gets a number: the one whose progress is shown now, and the
  // one the user stopped. A Cancel clicked after its download has ended thus
  // never stops the next one.
  std::atomic<uint64_t> current_;
  std::atomic<uint64_t> stopped_;

  NSPanel* panel_;
  NSTextField* title_;
  NSProgressIndicator* bar_;
  NSTextField* detail_;
  NSButton* cancel_;
  uint64_t panelDownload_;  // the download the panel shows
  BOOL stopping_;           // its Cancel has been clicked

  NSMutableArray* failures_;  // waiting for their alert, oldest first
  BOOL showingFailures_;      // an alert is up or about to be
}
@end

@implementation CVFeedbackController

- (instancetype)init {
  if ((self = [super init])) {
    current_.store(1);
    stopped_.store(0);
    failures_ = [[NSMutableArray alloc] init];
  }
  return self;
}

// --- called on the links' queue

- (uint64_t)currentDownload {
  return current_.load();
}

- (bool)cancelled {
  return stopped_.load() == current_.load();
}

- (void)endDownload {
  current_.fetch_add(1);
  [self performSelectorOnMainThread:@selector(closeProgress) withObject:nil waitUntilDone:NO];
}

// --- the main thread

- (void)makePanel {
  const CGFloat width = 380, height = 112, margin = 20;
  panel_ = [[NSPanel alloc]
      initWithContentRect:NSMakeRect(0, 0, width, height)
                styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskUtilityWindow |
                          NSWindowStyleMaskNonactivatingPanel
                  backing:NSBackingStoreBuffered
                    defer:YES];
  [panel_ setTitle:applicationName()];
  [panel_ setReleasedWhenClosed:NO];
  // The application is never the active one while it downloads: the panel
  // must neither hide nor take the keyboard from the browser, and it stays in
  // view on every desktop.
  [panel_ setHidesOnDeactivate:NO];
  [panel_ setFloatingPanel:YES];
  [panel_ setBecomesKeyOnlyIfNeeded:YES];
  [panel_ setCollectionBehavior:NSWindowCollectionBehaviorCanJoinAllSpaces];
  // Cancel still works while the alert of an earlier link is up.
  [panel_ setWorksWhenModal:YES];

  NSView* content = [panel_ contentView];
  title_ = makeLabel(NSMakeRect(margin, 76, width - 2 * margin, 18),
                     [NSFont boldSystemFontOfSize:[NSFont systemFontSize]]);
  [content addSubview:title_];

  bar_ = [[NSProgressIndicator alloc] initWithFrame:NSMakeRect(margin, 50, width - 2 * margin, 20)];
  [bar_ setMinValue:0];
  [bar_ setMaxValue:100];
  [content addSubview:bar_];

  const CGFloat buttonWidth = 96;
  cancel_ = [[NSButton alloc]
      initWithFrame:NSMakeRect(width - margin - buttonWidth + 6, 12, buttonWidth, 32)];
  [cancel_ setBezelStyle:NSBezelStyleRounded];
  [cancel_ setTitle:@"Cancel"];
  [cancel_ setKeyEquivalent:@"\033"];
  [cancel_ setTarget:self];
  [cancel_ setAction:@selector(cancelClicked:)];
  [content addSubview:cancel_];

  detail_ = makeLabel(NSMakeRect(margin, 20, width - 3 * margin - buttonWidth, 16),
                      [NSFont systemFontOfSize:[NSFont smallSystemFontSize]]);
  [content addSubview:detail_];

  [panel_ center];
}

- (void)showProgress:(CVProgressFigures*)figures {
  if (panel_ == nil) [self makePanel];
  if (figures->download_ != panelDownload_) {
    panelDownload_ = figures->download_;
    stopping_ = NO;
    [cancel_ setEnabled:YES];
  }
  [title_ setStringValue:figures->title_];
  [title_ setToolTip:figures->title_];
  // A bar that fills when the length is known, one that only moves otherwise.
  const BOOL known = figures->percent_ >= 0;
  if (known == [bar_ isIndeterminate]) [bar_ setIndeterminate:!known];
  if (known) {
    [bar_ stopAnimation:nil];
    [bar_ setDoubleValue:static_cast<double>(figures->percent_)];
  } else {
    [bar_ startAnimation:nil];
  }
  // Once stopping, the panel says so until the download has ended.
  if (!stopping_) [detail_ setStringValue:figures->detail_];
  [panel_ orderFrontRegardless];
}

- (void)cancelClicked:(id)sender {
  (void)sender;
  if (panel_ == nil || stopping_) return;
  stopping_ = YES;
  stopped_.store(panelDownload_);
  [cancel_ setEnabled:NO];
  [detail_ setStringValue:[NSString stringWithUTF8String:"Cancelling\u2026"]];
}

- (void)closeProgress {
  if (panel_ == nil) return;
  [bar_ stopAnimation:nil];
  [panel_ orderOut:nil];
  panel_ = nil;
  title_ = nil;
  bar_ = nil;
  detail_ = nil;
  cancel_ = nil;
  stopping_ = NO;
}

- (void)addFailure:(CVFailureText*)failure {
  [failures_ addObject:failure];
  if (showingFailures_) return;
  showingFailures_ = YES;
  // From a timer of the run loop's own, not from inside this call: the alert's
  // modal loop run in here would hold back the calls for the main thread that
  // were queued along with this one, and they could then come after later ones.
  [self performSelector:@selector(showFailures) withObject:nil afterDelay:0];
}

// One alert at a time, oldest first; failures that come while one is up wait
// for it to be dismissed.
- (void)showFailures {
  while ([failures_ count] > 0) {
    CVFailureText* failure = [failures_ objectAtIndex:0];
    [failures_ removeObjectAtIndex:0];
    NSAlert* alert = [[NSAlert alloc] init];
    [alert setAlertStyle:NSAlertStyleWarning];
    [alert setMessageText:failure->title_];
    [alert setInformativeText:failure->body_];
    [alert addButtonWithTitle:@"OK"];
    if (failure->logFile_ != nil) [alert addButtonWithTitle:@"Show Log"];
    // An application without a Dock icon is not active unless it asks to be,
    // and an alert of an inactive one opens behind the browser.
    [NSApp activateIgnoringOtherApps:YES];
    const NSInteger answer = [alert runModal];
    if (failure->logFile_ != nil && answer == NSAlertSecondButtonReturn) {
      NSURL* log = [NSURL fileURLWithPath:failure->logFile_];
      [[NSWorkspace sharedWorkspace] activateFileViewerSelectingURLs:[NSArray arrayWithObject:log]];
    }
  }
  showingFailures_ = NO;
}

@end

Feedback platformFeedback() {
  CVFeedbackController* ui = [[CVFeedbackController alloc] init];
  Feedback shown;
  shown.Progress = [ui](const DownloadProgress& p) {
    @autoreleasepool {
      CVProgressFigures* figures = [[CVProgressFigures alloc] init];
      figures->title_ = toNSString(progressTitle(p));
      figures->detail_ = toNSString(progressText(p));
      const std::optional<int> percent = progressPercent(p);
      figures->percent_ = percent ? *percent : -1;
      figures->download_ = [ui currentDownload];
      [ui performSelectorOnMainThread:@selector(showProgress:) withObject:figures waitUntilDone:NO];
    }
  };
  shown.ProgressDone = [ui] {
    @autoreleasepool {
      [ui endDownload];
    }
  };
  shown.Failure = [ui](const FailureNotice& f) {
    @autoreleasepool {
      CVFailureText* failure = [[CVFailureText alloc] init];
      failure->title_ = toNSString(failureTitle(f));
      failure->body_ = toNSString(failureBody(f));
      // A path as the file system spells it, not repaired: the Finder must find it.
      failure->logFile_ = f.LogFile.empty()
                              ? nil
                              : [[NSFileManager defaultManager]
                                    stringWithFileSystemRepresentation:f.LogFile.data()
                                                                length:f.LogFile.size()];
      [ui performSelectorOnMainThread:@selector(addFailure:) withObject:failure waitUntilDone:NO];
    }
  };
  shown.Cancelled = [ui] { return [ui cancelled]; };
  return shown;
}
