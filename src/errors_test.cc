/*
 * Checks that wrapping an error builds its text from the outside in while each cause stays
 * reachable behind it, and that a Result can be made from either side. The chain helper follows
 * causeOf down to null, so one vector comparison covers texts, order and depth.
 */
#include "errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The messages of an error and of each cause below it, outermost first.
std::vector<std::string> chain(const Error& error) {
  std::vector<std::string> messages;
  for (const Error* e = &error; e; e = causeOf(*e)) messages.push_back(e->message);
  return messages;
}

Result<int> parsePort(bool fail) {
  // Both returns rely on conversion to Result<int>: the error through the implicit constructor,
  // the number through success.
  if (fail) return wrapError("port", makeError("not a number"));
  return success(8080);
}

}  // namespace

TEST(Errors, EveryWrapKeepsItsCauseReachable) {
  struct Case {
    const char* what;
    Error error;
    std::vector<std::string> want;
  } cases[] = {
      {"made", makeError("boom"), {"boom"}},
      {"wrapped once",
       wrapError("save file", makeError("disk full")),
       {"save file: disk full", "disk full"}},
      {"wrapped twice",
       wrapError("install", wrapError("copy binary", makeError("EIO"))),
       {"install: copy binary: EIO", "copy binary: EIO", "EIO"}},
  };
  for (const Case& c : cases) EXPECT_EQ(chain(c.error), c.want) << c.what;

  // A copy shares the chain; the cause outlives the error it was wrapped from.
  Error outer = makeError("");
  {
    Error inner = wrapError("b", makeError("c"));
    // The parameter takes a copy of inner, so outer's chain must still read in full after the
    // block ends.
    outer = wrapError("a", inner);
  }
  EXPECT_EQ(chain(outer), (std::vector<std::string>{"a: b: c", "b: c", "c"}));
}

TEST(Errors, ResultIsMadeFromAnErrorOrAValue) {
  Result<int> failed = parsePort(true);
  // Stops the test here, since the next line dereferences the optional error.
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error->message, "port: not a number");
  ASSERT_NE(causeOf(*failed.error), nullptr);
  EXPECT_EQ(causeOf(*failed.error)->message, "not a number");
  // A failed result still holds a value-initialised 0, so only ok() tells it from a real 0.
  EXPECT_EQ(failed.value, 0);

  Result<int> port = parsePort(false);
  EXPECT_TRUE(port.ok());
  EXPECT_EQ(port.value, 8080);
}
