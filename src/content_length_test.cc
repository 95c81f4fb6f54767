// Content-Length values: what a download accepts as the body's length, and the
// reason it fails with otherwise.
#include "content_length.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ContentLength, OneNumberWithin63BitsInEveryField) {
  struct Case {
    std::vector<std::string> fields;
    std::string want;  // the length, or the error text
  } cases[] = {
      {{"0"}, "0"},
      {{"3"}, "3"},
      {{"007"}, "7"},
      {{"9223372036854775807"}, "9223372036854775807"},
      {{"00000000000000000000000009223372036854775807"}, "9223372036854775807"},
      {{"9223372036854775808"}, "invalid Content-Length"},
      {{"99999999999999999999"}, "invalid Content-Length"},
      {{""}, "invalid Content-Length"},
      {{"-1"}, "invalid Content-Length"},
      {{"+3"}, "invalid Content-Length"},
      {{"3 4"}, "invalid Content-Length"},
      {{"0x10"}, "invalid Content-Length"},
      {{"1e3"}, "invalid Content-Length"},
      {{"3.0"}, "invalid Content-Length"},
      {{"\xd9\xa3"}, "invalid Content-Length"},  // ARABIC-INDIC DIGIT THREE
      {{"3\r"}, "invalid Content-Length"},
      // Repeated values, in one field's list or in several fields, are one value.
      {{"3, 3"}, "3"},
      {{"3 ,\t3,3"}, "3"},
      {{"3", "3"}, "3"},
      {{"3", "03"}, "3"},
      {{"3,"}, "invalid Content-Length"},
      {{",3"}, "invalid Content-Length"},
      {{"3,,3"}, "invalid Content-Length"},
      {{"3", ""}, "invalid Content-Length"},
      {{"3", "99999999999999999999"}, "invalid Content-Length"},
      {{"3, 4"}, "conflicting Content-Length values 3 and 4"},
      {{"3", "4"}, "conflicting Content-Length values 3 and 4"},
      {{"5", "5", "0"}, "conflicting Content-Length values 5 and 0"},
  };
  for (const auto& c : cases) {
    std::optional<int64_t> length;
    std::string got;
    for (const auto& field : c.fields) {
      if (Status err = addContentLength(field, length)) {
        got = err->message;
        break;
      }
    }
    if (got.empty()) got = length ? std::to_string(*length) : "none";
    EXPECT_EQ(got, c.want) << c.fields[0] << " (" << c.fields.size() << " fields)";
  }
}
