// Status lines of HTTP responses: the status code and the status text that
// download errors quote. Pure functions; nothing fails.
#pragma once

#include <string>
#include <string_view>

// The standard reason phrase of code, "" for a code that has none.
std::string_view standardReasonPhrase(int code);

struct StatusLine {
  int Code = 0;      // 0 when the line is not a status line
  std::string Text;  // "404 Not Found", "404", "204 No Content"
};

// Reads a status line as the HTTP client reports it ("HTTP/1.1 404 Not Found\r\n").
// HTTP/1.x: the text after the protocol version exactly as sent. HTTP/2 and
// later carry no reason phrase: the code, a blank and the standard phrase.
StatusLine parseStatusLine(std::string_view line);
