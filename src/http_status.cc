/*
 * Turns the first line of an HTTP response into a numeric code and a text fit for an error
 * message. The parser fills its result only once the prefix and the code have passed their checks,
 * so each early return hands back the defaults, code 0 and empty text. The protocol version then
 * picks the source of the text: a 1.x line supplies its own, while for other versions it is built
 * from the digits and the phrase table.
 */
#include "http_status.h"

#include "text.h"

// The view points at a string literal, so it stays valid for the whole run and needs no copy.
std::string_view standardReasonPhrase(int code) {
  struct Phrase {
    int code;
    std::string_view text;
  };
  static constexpr Phrase kPhrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Request Entity Too Large"},
      {414, "Request URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Requested Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const Phrase& p : kPhrases) {
    if (p.code == code) return p.text;
  }
  return "";
}

StatusLine parseStatusLine(std::string_view line) {
  StatusLine status;
  line = trimLineEnd(line);
  if (!hasPrefix(line, "HTTP/")) return status;
  size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return status;
  // The prefix holds no blank, so blank is at least 5 and the length cannot wrap: in "HTTP/1.1
  // 404" it is 8, which gives "1.1".
  std::string_view version = line.substr(5, blank - 5);
  std::string_view rest = line.substr(blank + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  // Guards the three index reads below.
  if (rest.size() < 3) return status;
  int code = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return status;
    code = code * 10 + (rest[i] - '0');
  }
  // A fourth character must be a blank, so "2000 OK" is refused rather than read as 200, while a
  // bare "404" passes.
  if (rest.size() > 3 && rest[3] != ' ') return status;
  status.Code = code;
  if (hasPrefix(version, "1.")) {
    status.Text = std::string(rest);
    // A bare carriage return inside the line is read as a blank, as HTTP/1.1
    // allows, so that the text quoted in an error stays on one line.
    for (char& c : status.Text) {
      if (c == '\r') c = ' ';
    }
  } else {
    // Whatever follows the digits on the line is dropped. A code without a phrase keeps the
    // joining blank, as in "599 ".
    status.Text = std::string(rest.substr(0, 3)) + " " + std::string(standardReasonPhrase(code));
  }
  return status;
}
