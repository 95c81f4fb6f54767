// The blocks runtime header that GNUstep's headers include when clang compiles
// with blocks. Debian's GNUstep is built on GCC's Objective-C runtime, which
// ships no such header, although gnustep-base itself exports the runtime's
// functions (_Block_copy, _Block_release, _NSConcreteStackBlock). A lint aid
// only, reached through -idirafter, so a real header of this name always wins;
// the macOS build never sees it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void* _Block_copy(const void* block);
void _Block_release(const void* block);

#ifdef __cplusplus
}
#endif

#define Block_copy(x) ((__typeof(x))_Block_copy((const void*)(x)))
#define Block_release(x) _Block_release((const void*)(x))
