// Status texts as the download errors quote them: HTTP/1.x as sent, HTTP/2 by
// the table of standard phrases.
#include "http_status.h"

#include <gtest/gtest.h>

// The rows cover both sources of the text and the refused lines. Doubled and trailing blanks
// survive under HTTP/1.1, but a blank before the code does not.
TEST(HttpStatusLine, TextAsSentOrFromTheTable) {
  struct Case {
    std::string line;
    int code;
    std::string text;
  } cases[] = {
      {"HTTP/1.1 404 Not Found\r\n", 404, "404 Not Found"},
      {"HTTP/1.1 404 Gone  Fishing \r\n", 404, "404 Gone  Fishing "},
      {"HTTP/1.1 404\r\n", 404, "404"},
      {"HTTP/1.0 200 OK\n", 200, "200 OK"},
      {"HTTP/1.1 302 Fo\rund\r\n", 302, "302 Fo und"},
      {"HTTP/1.1  502 Bad Gateway\r\n", 502, "502 Bad Gateway"},
      {"HTTP/2 404 \r\n", 404, "404 Not Found"},
      {"HTTP/2 418 \r\n", 418, "418 I'm a teapot"},
      {"HTTP/2 599 \r\n", 599, "599 "},
      {"HTTP/3 308 \r\n", 308, "308 Permanent Redirect"},
      {"HTTP/1.1 2000 OK\r\n", 0, ""},
      {"HTTP/1.1 20 OK\r\n", 0, ""},
      {"Content-Type: text/plain\r\n", 0, ""},
  };
  for (const auto& c : cases) {
    StatusLine s = parseStatusLine(c.line);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // line tells which row failed.
    EXPECT_EQ(s.Code, c.code) << c.line;
    EXPECT_EQ(s.Text, c.text) << c.line;
  }
}
