#include "host_name.h"

#include <utf8proc.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "text.h"

// The conversion is the program's own, on utf8proc (MIT, linked already for
// the case mapping), rather than libidn2's: libidn2 is LGPL-3.0+ or GPL-2.0+,
// terms that the statically linked binaries of an MIT-licensed program
// should not hang on, and macOS has no libidn2 while its own libcurl converts
// no host. So the static libcurl is built without libidn2, and is never
// handed a name that is not ASCII; its libidn2 path failed anyway, as it reads
// the name in the locale's character set and this program never calls
// setlocale, so under the C locale libidn2 refused every byte above 0x7F.

namespace {

constexpr char32_t kZWNJ = 0x200C;
constexpr char32_t kZWJ = 0x200D;

// What non-transitional processing keeps where NFKC with case folding would
// map it: the sharp s, the final sigma and the two joiners.
bool isDeviation(char32_t c) {
  return c == 0xDF || c == 0x3C2 || c == kZWNJ || c == kZWJ;
}

// The full stops that separate labels, as UTS #46 maps them to U+002E.
bool isLabelSeparator(char32_t c) {
  return c == 0x2E || c == 0x3002 || c == 0xFF0E || c == 0xFF61;
}

// The default-ignorable code points that UTS #46 maps to nothing. It
// disallows every other one, the bidi controls among them, which
// utf8proc's IGNORE would drop unseen.
bool isIgnoredByMapping(char32_t c) {
  return c == 0xAD || c == 0x34F || (c >= 0x180B && c <= 0x180D) || c == 0x180F || c == 0x200B ||
         c == 0x2060 || c == 0x2064 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
         (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool allASCII(std::u32string_view s) {
  for (char32_t c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// UTS #46's mapping of a run without deviations, appended to out: NFKC with
// case folding, default ignorables dropped. False on an unassigned code point.
bool appendMapped(std::u32string& out, std::u32string_view run) {
  if (run.empty()) return true;
  std::string utf8;
  for (char32_t c : run) appendRune(utf8, static_cast<long>(c));
  const auto options =
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_COMPOSE |
                                     UTF8PROC_CASEFOLD | UTF8PROC_IGNORE | UTF8PROC_REJECTNA);
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
  const auto length = static_cast<utf8proc_ssize_t>(utf8.size());
  std::vector<utf8proc_int32_t> buffer(run.size() * 4);
  for (;;) {
    utf8proc_ssize_t n = utf8proc_decompose(bytes, length, buffer.data(),
                                            static_cast<utf8proc_ssize_t>(buffer.size()), options);
    if (n < 0) return false;
    if (static_cast<size_t>(n) > buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      continue;
    }
    n = utf8proc_normalize_utf32(buffer.data(), n, options);
    if (n < 0) return false;
    for (utf8proc_ssize_t i = 0; i < n; ++i) out += static_cast<char32_t>(buffer[i]);
    return true;
  }
}

// UTS #46's mapping of one label, deviations kept. Nothing for a disallowed
// default ignorable or an unassigned code point.
std::optional<std::u32string> mapLabel(std::u32string_view label) {
  std::u32string out;
  size_t run = 0;
  for (size_t i = 0; i <= label.size(); ++i) {
    if (i < label.size() && !isDeviation(label[i])) {
      if (utf8proc_get_property(static_cast<utf8proc_int32_t>(label[i]))->ignorable &&
          !isIgnoredByMapping(label[i])) {
        return std::nullopt;
      }
      continue;
    }
    if (!appendMapped(out, label.substr(run, i - run))) return std::nullopt;
    if (i < label.size()) out += label[i];
    run = i + 1;
  }
  return out;
}

int categoryOf(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

int bidiClassOf(char32_t c) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->bidi_class;
}

// Whether a mapped label may hold c: of ASCII, lower-case letters, digits,
// "-" and "_" (the underscore of service names, which libcurl passes too);
// nothing unassigned, no control, format character, separator, surrogate,
// private use or replacement character. The joiners are left to their
// context.
bool allowedInLabel(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  }
  if (c == kZWNJ || c == kZWJ) return true;
  switch (categoryOf(c)) {
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
      return false;
    default:
      return c != 0xFFFD;
  }
}

// RFC 5892's CONTEXTJ rules as far as utf8proc can tell them: a joiner only
// right after a virama. A zero width non-joiner between joining letters is
// refused too, since utf8proc has no joining types.
bool joinersInContext(std::u32string_view label) {
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] != kZWNJ && label[i] != kZWJ) continue;
    if (i == 0) return false;
    if (utf8proc_get_property(static_cast<utf8proc_int32_t>(label[i - 1]))->combining_class != 9) {
      return false;
    }
  }
  return true;
}

// UTS #46's validity criteria for a mapped label in Unicode form.
bool validLabel(std::u32string_view label) {
  if (label.empty()) return false;
  for (char32_t c : label) {
    if (!allowedInLabel(c)) return false;
  }
  int first = categoryOf(label.front());
  if (first == UTF8PROC_CATEGORY_MN || first == UTF8PROC_CATEGORY_MC ||
      first == UTF8PROC_CATEGORY_ME) {
    return false;
  }
  if (label.front() == '-' || label.back() == '-') return false;
  if (label.size() >= 4 && label[2] == '-' && label[3] == '-') return false;
  return joinersInContext(label);
}

// The Unicode form of an "xn--" label: only when it is the Punycode of a
// valid label that is not ASCII, that mapping leaves as it is, and that
// encodes back to the same text.
std::optional<std::u32string> decodeALabel(std::string_view label) {
  std::string_view encoded = label.substr(4);
  std::optional<std::u32string> decoded = punycodeDecode(encoded);
  if (!decoded || allASCII(*decoded)) return std::nullopt;
  std::optional<std::u32string> mapped = mapLabel(*decoded);
  if (!mapped || *mapped != *decoded || !validLabel(*decoded)) return std::nullopt;
  std::optional<std::string> again = punycodeEncode(*decoded);
  if (!again || *again != encoded) return std::nullopt;
  return decoded;
}

bool isRightToLeft(std::u32string_view label) {
  for (char32_t c : label) {
    int bidi = bidiClassOf(c);
    if (bidi == UTF8PROC_BIDI_CLASS_R || bidi == UTF8PROC_BIDI_CLASS_AL ||
        bidi == UTF8PROC_BIDI_CLASS_AN) {
      return true;
    }
  }
  return false;
}

// RFC 5893's rule for each label of a name that holds a right-to-left one.
bool meetsBidiRule(std::u32string_view label) {
  size_t end = label.size();
  while (end > 0 && bidiClassOf(label[end - 1]) == UTF8PROC_BIDI_CLASS_NSM) --end;
  if (end == 0) return false;
  const int first = bidiClassOf(label.front());
  const int last = bidiClassOf(label[end - 1]);
  if (first == UTF8PROC_BIDI_CLASS_R || first == UTF8PROC_BIDI_CLASS_AL) {
    bool european = false, arabic = false;
    for (char32_t c : label) {
      switch (bidiClassOf(c)) {
        case UTF8PROC_BIDI_CLASS_EN:
          european = true;
          break;
        case UTF8PROC_BIDI_CLASS_AN:
          arabic = true;
          break;
        case UTF8PROC_BIDI_CLASS_R:
        case UTF8PROC_BIDI_CLASS_AL:
        case UTF8PROC_BIDI_CLASS_ES:
        case UTF8PROC_BIDI_CLASS_CS:
        case UTF8PROC_BIDI_CLASS_ET:
        case UTF8PROC_BIDI_CLASS_ON:
        case UTF8PROC_BIDI_CLASS_BN:
        case UTF8PROC_BIDI_CLASS_NSM:
          break;
        default:
          return false;
      }
    }
    if (european && arabic) return false;
    return last == UTF8PROC_BIDI_CLASS_R || last == UTF8PROC_BIDI_CLASS_AL ||
           last == UTF8PROC_BIDI_CLASS_EN || last == UTF8PROC_BIDI_CLASS_AN;
  }
  if (first != UTF8PROC_BIDI_CLASS_L) return false;
  for (char32_t c : label) {
    switch (bidiClassOf(c)) {
      case UTF8PROC_BIDI_CLASS_L:
      case UTF8PROC_BIDI_CLASS_EN:
      case UTF8PROC_BIDI_CLASS_ES:
      case UTF8PROC_BIDI_CLASS_CS:
      case UTF8PROC_BIDI_CLASS_ET:
      case UTF8PROC_BIDI_CLASS_ON:
      case UTF8PROC_BIDI_CLASS_BN:
      case UTF8PROC_BIDI_CLASS_NSM:
        break;
      default:
        return false;
    }
  }
  return last == UTF8PROC_BIDI_CLASS_L || last == UTF8PROC_BIDI_CLASS_EN;
}

// A label in both forms: what goes out, and what the bidi rule reads.
struct Label {
  std::string ASCII;
  std::u32string Unicode;
};

std::optional<Label> convertLabel(std::u32string_view raw) {
  std::optional<std::u32string> mapped = mapLabel(raw);
  if (!mapped) return std::nullopt;
  Label label;
  if (allASCII(*mapped)) {
    for (char32_t c : *mapped) label.ASCII += static_cast<char>(c);
    if (hasPrefix(label.ASCII, "xn--")) {
      std::optional<std::u32string> decoded = decodeALabel(label.ASCII);
      if (!decoded) return std::nullopt;
      label.Unicode = std::move(*decoded);
    } else {
      if (!validLabel(*mapped)) return std::nullopt;
      label.Unicode = std::move(*mapped);
    }
  } else {
    // Every code point takes at least one byte after "xn--".
    if (!validLabel(*mapped) || mapped->size() > 59) return std::nullopt;
    std::optional<std::string> encoded = punycodeEncode(*mapped);
    if (!encoded) return std::nullopt;
    label.ASCII = "xn--" + *encoded;
    label.Unicode = std::move(*mapped);
  }
  if (label.ASCII.size() > 63) return std::nullopt;
  return label;
}

// RFC 3492's parameters.
constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 0x80;
constexpr uint32_t kMaxInt = std::numeric_limits<uint32_t>::max();

uint32_t adapt(uint32_t delta, uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

uint32_t threshold(uint32_t k, uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

char digitChar(uint32_t d) {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

// A digit's value, or kBase for a byte that is none.
uint32_t digitValue(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 26);
  return kBase;
}

}  // namespace

std::optional<std::string> punycodeEncode(std::u32string_view input) {
  if (input.size() >= kMaxInt) return std::nullopt;
  std::string out;
  for (char32_t c : input) {
    if (c < 0x80) out += static_cast<char>(c);
  }
  const auto basic = static_cast<uint32_t>(out.size());
  uint32_t handled = basic;
  if (basic > 0) out += '-';
  uint32_t n = kInitialN;
  uint32_t delta = 0;
  uint32_t bias = kInitialBias;
  while (handled < input.size()) {
    uint32_t m = kMaxInt;
    for (char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    if (m - n > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : input) {
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      uint32_t q = delta;
      for (uint32_t k = kBase;; k += kBase) {
        uint32_t t = threshold(k, bias);
        if (q < t) break;
        out += digitChar(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += digitChar(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    if (++delta == 0) return std::nullopt;
    ++n;
  }
  return out;
}

std::optional<std::u32string> punycodeDecode(std::string_view input) {
  std::u32string out;
  size_t delimiter = input.rfind('-');
  size_t basic = delimiter == std::string_view::npos ? 0 : delimiter;
  for (size_t j = 0; j < basic; ++j) {
    auto c = static_cast<unsigned char>(input[j]);
    if (c >= 0x80) return std::nullopt;
    out += static_cast<char32_t>(c);
  }
  uint32_t n = kInitialN;
  uint32_t i = 0;
  uint32_t bias = kInitialBias;
  for (size_t in = basic > 0 ? basic + 1 : 0; in < input.size();) {
    const uint32_t oldi = i;
    uint32_t w = 1;
    for (uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      uint32_t digit = digitValue(input[in++]);
      if (digit >= kBase) return std::nullopt;
      if (digit > (kMaxInt - i) / w) return std::nullopt;
      i += digit * w;
      uint32_t t = threshold(k, bias);
      if (digit < t) break;
      if (w > kMaxInt / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const auto points = static_cast<uint32_t>(out.size() + 1);
    bias = adapt(i - oldi, points, oldi == 0);
    if (i / points > kMaxInt - n) return std::nullopt;
    n += i / points;
    i %= points;
    if (n < 0x80 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

std::optional<std::string> asciiHostName(std::string_view host) {
  bool ascii = true;
  for (unsigned char c : host) ascii = ascii && c < 0x80;
  if (ascii) return std::string(host);

  std::vector<std::u32string> raw(1);
  for (size_t i = 0; i < host.size();) {
    DecodedRune r = decodeRune(host, i);
    if (r.CodePoint < 0) return std::nullopt;
    i += r.Length;
    auto c = static_cast<char32_t>(r.CodePoint);
    if (isLabelSeparator(c)) {
      raw.emplace_back();
    } else {
      raw.back() += c;
    }
  }
  // The root's empty label after a trailing dot is the only empty one.
  const bool trailingDot = raw.size() > 1 && raw.back().empty();
  if (trailingDot) raw.pop_back();

  std::string out;
  std::vector<std::u32string> unicode;
  bool rightToLeft = false;
  for (const std::u32string& text : raw) {
    std::optional<Label> label = convertLabel(text);
    if (!label) return std::nullopt;
    if (!out.empty()) out += '.';
    out += label->ASCII;
    rightToLeft = rightToLeft || isRightToLeft(label->Unicode);
    unicode.push_back(std::move(label->Unicode));
  }
  if (out.size() > 253) return std::nullopt;
  if (rightToLeft) {
    for (const std::u32string& label : unicode) {
      if (!meetsBidiRule(label)) return std::nullopt;
    }
  }
  if (trailingDot) out += '.';
  return out;
}

std::optional<URL> withASCIIHost(const URL& u) {
  HostPort split = splitHostPort(u.Host, HostPortForm::Authority);
  std::optional<std::string> host = asciiHostName(split.Host);
  if (!host) return std::nullopt;
  if (*host == split.Host) return u;
  URL sent = u;
  sent.Host = *host + std::string(std::string_view(u.Host).substr(split.Host.size()));
  sent.RawHost = sent.Host;
  return sent;
}
