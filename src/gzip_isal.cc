// GzipDecoder with ISA-L's inflate, about twice as fast as zlib's on gzip
// bodies, where inflating bounds a download. Each member's header is read
// here, byte by byte with zlib's checks in zlib's order, so that a stream gets
// the same verdict and the same header errors as with zlib (ISA-L's own header
// reader waits for ten bytes before it looks at the magic); ISA-L inflates the
// deflate data and checks the trailer. Never used on macOS.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "gzip.h"

namespace {

// Large enough that one inflate call turns a whole network read into a few
// writes; small enough to stay in the cache.
constexpr size_t kOutSize = 128 * 1024;

// The header fields in their order; each optional one is present when its flag is.
enum class Part { Fixed, ExtraLength, Extra, Name, Comment, HeaderCrc, Body };
constexpr unsigned kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10,
                   kFlagsReserved = 0xe0;

}  // namespace

struct GzipState {
  inflate_state inflate{};
  Part part = Part::Fixed;
  unsigned char held[10] = {};  // the bytes of the fixed-size field being read
  size_t heldCount = 0;
  unsigned flags = 0;
  size_t extraLeft = 0;
  uint32_t headerCrc = 0;  // of the header bytes so far, for the header CRC
};

namespace {

void startMember(GzipState& s) {
  s.part = Part::Fixed;
  s.heldCount = 0;
  s.flags = 0;
  s.extraLeft = 0;
  s.headerCrc = 0;
  isal_inflate_reset(&s.inflate);
  // The header is read here; ISA-L inflates and checks the CRC and length.
  s.inflate.crc_flag = ISAL_GZIP_NO_HDR_VER;
}

// Moves on to the header field after `after` that this member's flags say is
// present, or to the body.
void nextPart(GzipState& s, Part after) {
  static constexpr std::pair<Part, unsigned> kOptional[] = {{Part::ExtraLength, kFlagExtra},
                                                            {Part::Name, kFlagName},
                                                            {Part::Comment, kFlagComment},
                                                            {Part::HeaderCrc, kFlagHeaderCrc}};
  s.heldCount = 0;
  s.part = Part::Body;
  for (const auto& [part, flag] : kOptional) {
    if (part > after && (s.flags & flag)) {
      s.part = part;
      return;
    }
  }
}

// Reads header bytes from the front of input until the body starts or the
// input ends. The checks and their order are zlib's: the magic once two bytes
// are in, method and flags once four are, the header CRC once it is in.
Status readHeader(GzipState& s, std::string_view& input) {
  while (s.part != Part::Body && !input.empty()) {
    unsigned char b = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    if (s.part != Part::HeaderCrc) s.headerCrc = crc32_gzip_refl(s.headerCrc, &b, 1);
    switch (s.part) {
      case Part::Fixed:
        s.held[s.heldCount++] = b;
        if (s.heldCount == 2 && (s.held[0] != 0x1f || s.held[1] != 0x8b)) {
          return makeError("gzip: invalid header");
        }
        if (s.heldCount == 4) {
          if (s.held[2] != 8) return makeError("gzip: invalid header");
          s.flags = s.held[3];
          if (s.flags & kFlagsReserved) return makeError("gzip: unknown header flags set");
        }
        if (s.heldCount == 10) nextPart(s, Part::Fixed);
        break;
      case Part::ExtraLength:
        s.held[s.heldCount++] = b;
        if (s.heldCount == 2) {
          s.extraLeft = s.held[0] | size_t{s.held[1]} << 8;
          if (s.extraLeft > 0) {
            s.part = Part::Extra;
          } else {
            nextPart(s, Part::Extra);
          }
        }
        break;
      case Part::Extra:
        if (--s.extraLeft == 0) nextPart(s, Part::Extra);
        break;
      case Part::Name:
      case Part::Comment:
        if (b == 0) nextPart(s, s.part);
        break;
      case Part::HeaderCrc:
        s.held[s.heldCount++] = b;
        if (s.heldCount == 2) {
          if ((s.held[0] | unsigned{s.held[1]} << 8) != (s.headerCrc & 0xffff)) {
            return makeError("gzip: header crc mismatch");
          }
          s.part = Part::Body;
        }
        break;
      case Part::Body:
        break;
    }
  }
  return std::nullopt;
}

Error inflateError(int rc) {
  switch (rc) {
    case ISAL_INCORRECT_CHECKSUM:
      return makeError("gzip: invalid checksum");
    case ISAL_INVALID_LOOKBACK:
      return makeError("gzip: invalid distance too far back");
    case ISAL_INVALID_BLOCK:
      return makeError("gzip: invalid block");
    case ISAL_INVALID_SYMBOL:
      return makeError("gzip: invalid code");
    default:
      return makeError("gzip: corrupt input");
  }
}

}  // namespace

GzipDecoder::GzipDecoder() : state(new (std::nothrow) GzipState) {
  if (!state) return;
  isal_inflate_init(&state->inflate);
  startMember(*state);
}

GzipDecoder::~GzipDecoder() = default;

Status GzipDecoder::feed(std::string_view input, const GzipSink& sink) {
  if (!state) return makeError("gzip: out of memory");
  if (failed) return makeError("gzip: invalid state");
  if (input.empty()) return std::nullopt;
  static thread_local unsigned char out[kOutSize];
  GzipState& s = *state;
  inMember = true;
  for (;;) {
    if (Status err = readHeader(s, input)) {
      failed = true;
      return err;
    }
    if (s.part != Part::Body) return std::nullopt;
    s.inflate.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(input.data()));
    s.inflate.avail_in = static_cast<uint32_t>(input.size());
    for (;;) {
      s.inflate.next_out = out;
      s.inflate.avail_out = kOutSize;
      int rc = isal_inflate(&s.inflate);
      size_t produced = kOutSize - s.inflate.avail_out;
      if (produced > 0) {
        if (Status err = sink(std::string_view(reinterpret_cast<char*>(out), produced))) {
          failed = true;
          return err;
        }
      }
      if (rc != ISAL_DECOMP_OK) {
        failed = true;
        return inflateError(rc);
      }
      if (s.inflate.block_state == ISAL_BLOCK_FINISH) break;
      // ISA-L stops short of a full output buffer only when the input is used up.
      if (s.inflate.avail_out != 0) return std::nullopt;
    }
    // The member has ended after its trailer; another may follow, its header
    // checked as its bytes come.
    input = std::string_view(reinterpret_cast<const char*>(s.inflate.next_in), s.inflate.avail_in);
    startMember(s);
    inMember = !input.empty();
    if (!inMember) return std::nullopt;
  }
}

Status GzipDecoder::finish() const {
  if (failed) return makeError("gzip: invalid state");
  if (inMember) return makeError("unexpected EOF");
  return std::nullopt;
}
