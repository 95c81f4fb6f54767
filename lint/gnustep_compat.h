// What GNUstep lacks for compiling listener_mac.mm and feedback_mac.mm off
// macOS: the Apple event codes and types, the Apple event manager and
// descriptor methods the listener calls, setActivationPolicy: (GNUstep has the
// policy values, not the method), an operation queue's quality of service, the
// newer names of an alert's style and a button's bezel, and the Finder's
// selection of URLs. A lint aid only; the macOS build never reads it. Included
// ahead of the file by the build (-include), never by the file. What the
// listener's driver calls is implemented there; the feedback is only compiled.
#pragma once

#ifdef GNUSTEP

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include <stdint.h>

typedef uint32_t FourCharCode;
typedef FourCharCode AEEventClass;
typedef FourCharCode AEEventID;
typedef FourCharCode AEKeyword;

// A four-character code is read with its first character as the high byte.
enum : FourCharCode {
  kInternetEventClass = 0x4755524C,  // 'GURL'
  kAEGetURL = 0x4755524C,            // 'GURL'
  keyDirectObject = 0x2D2D2D2D,      // '----'
};

@interface NSAppleEventDescriptor (CVBridgeCompat)
- (NSAppleEventDescriptor*)paramDescriptorForKeyword:(AEKeyword)keyword;
- (NSString*)stringValue;
@end

@interface NSAppleEventManager (CVBridgeCompat)
+ (NSAppleEventManager*)sharedAppleEventManager;
- (void)setEventHandler:(id)handler
            andSelector:(SEL)handleEventSelector
          forEventClass:(AEEventClass)eventClass
             andEventID:(AEEventID)eventID;
@end

@interface NSApplication (CVBridgeCompat)
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
@end

@interface NSOperationQueue (CVBridgeCompat)
- (void)setQualityOfService:(NSQualityOfService)qualityOfService;
@end

static const NSAlertStyle NSAlertStyleWarning = NSWarningAlertStyle;
static const NSBezelStyle NSBezelStyleRounded = NSRoundedBezelStyle;

@interface NSWorkspace (CVBridgeCompat)
- (void)activateFileViewerSelectingURLs:(NSArray*)fileURLs;
@end

#endif  // GNUSTEP
