// The owner of one Core Foundation reference obtained by a Create or Copy call:
// releases it when it goes, moves but never copies. Included by macOS files only.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <utility>

template <class T>
struct CFRef {
  CFRef() = default;
  // Takes over ref, which may be null (a failed Create call).
  explicit CFRef(T ref) : ref_(ref) {}
  ~CFRef() {
    if (ref_) CFRelease(ref_);
  }
  CFRef(CFRef&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  CFRef& operator=(CFRef&& other) noexcept {
    if (this != &other) {
      if (ref_) CFRelease(ref_);
      ref_ = std::exchange(other.ref_, nullptr);
    }
    return *this;
  }
  CFRef(const CFRef&) = delete;
  CFRef& operator=(const CFRef&) = delete;

  T get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  // Where a Copy call that reports through an out parameter stores its result;
  // any reference held before is released first.
  T* put() {
    if (ref_) CFRelease(ref_);
    ref_ = nullptr;
    return &ref_;
  }

 private:
  T ref_ = nullptr;
};
