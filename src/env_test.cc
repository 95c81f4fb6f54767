#include "env.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support.h"

// The one rule every reader of the environment follows: unset and empty are
// the same, anything else is taken as it stands, blanks included.
TEST(Env, EmptyIsUnsetAndValuesAreKeptAsTheyStand) {
  struct Case {
    const char* what;
    std::optional<std::string> set;
    std::optional<std::string> want;
  } cases[] = {
      {"unset", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt},
      {"blank", " ", " "},
      {"value", "/Users/me", "/Users/me"},
  };
  for (const auto& c : cases) {
    ScopedEnv env(EnvChanges{{"CORVALITH_ENV_TEST", c.set}});
    EXPECT_EQ(envValue("CORVALITH_ENV_TEST"), c.want) << c.what;
  }
}

// getenv would read "A=B" as A's value starting with "B", and "A\0B" as A.
TEST(Env, NamesThatNameNoVariableGiveNothing) {
  ScopedEnv env(EnvChanges{{"CORVALITH_ENV_TEST", "x=y"}});
  EXPECT_EQ(envValue("CORVALITH_ENV_TEST=x"), std::nullopt);
  EXPECT_EQ(envValue(std::string("CORVALITH_ENV_TEST\0B", 20)), std::nullopt);
  EXPECT_EQ(envValue("CORVALITH_ENV_TEST"), "x=y");
}
