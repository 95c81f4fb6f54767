// The settings reader: a checked document's events applied one by one to the
// record, so that a later member overwrites an earlier one. Nothing here reads
// a file, and no document makes it fail.
#include "config_reader.h"

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "text.h"

namespace {

// Replaces each byte that is not part of valid UTF-8 inside a JSON string by
// U+FFFD, one per byte as file names are cleaned, so that a path saved in a
// legacy encoding still loads; the JSON reader itself refuses such bytes. Bytes
// outside strings stay, so a bad byte between tokens still breaks the document.
std::string repairStrings(std::string_view doc) {
  std::string out;
  out.reserve(doc.size());
  bool inString = false;
  for (size_t i = 0; i < doc.size();) {
    char c = doc[i];
    if (!inString) {
      if (c == '"') inString = true;
      out += c;
      ++i;
      continue;
    }
    if (c == '"') {
      inString = false;
      out += c;
      ++i;
    } else if (c == '\\' && i + 1 < doc.size() && static_cast<unsigned char>(doc[i + 1]) < 0x80) {
      // An escaped character never ends the string; escapes themselves are the
      // reader's to check.
      out.append(doc.substr(i, 2));
      i += 2;
    } else {
      i += appendRepairedRune(out, doc, i);
    }
  }
  return out;
}

// Simple case folding of a member name, enough to compare it with the
// lower-case ASCII keys: ASCII capitals, and the two non-ASCII characters whose
// simple folding is an ASCII letter (long s and Kelvin sign). Everything else,
// the capital dotted I among them, folds to itself and matches no key.
std::string foldKey(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    DecodedRune r = decodeRune(s, i);
    if (r.CodePoint == 0x017F) {
      out += 's';
    } else if (r.CodePoint == 0x212A) {
      out += 'k';
    } else {
      out.append(s.substr(i, r.Length));
    }
    i += r.Length;
  }
  return asciiLower(out);
}

// Applies the events of a validated document to a record. Events arrive in
// document order, so a later member simply overwrites an earlier one, which a
// parsed object (one value per name) could not show.
class ConfigReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit ConfigReader(Config& cfg) : cfg_(cfg) {}

  bool null() override { return scalar(Value::Null, nullptr); }
  bool boolean(bool value) override {
    flag_ = value;
    return scalar(Value::Bool, nullptr);
  }
  bool number_integer(number_integer_t) override { return scalar(Value::Other, nullptr); }
  bool number_unsigned(number_unsigned_t) override { return scalar(Value::Other, nullptr); }
  bool number_float(number_float_t, const string_t&) override {
    return scalar(Value::Other, nullptr);
  }
  bool string(string_t& val) override { return scalar(Value::String, &val); }
  bool binary(binary_t&) override { return scalar(Value::Other, nullptr); }

  bool key(string_t& val) override {
    switch (where()) {
      case Frame::Root:
      case Frame::Slicer:
        member_ = memberFor(foldKey(val));
        break;
      case Frame::Slicers:
        id_ = val;  // slicer ids are table keys, kept exactly
        break;
      default:
        break;
    }
    return true;
  }

  bool start_object(std::size_t) override {
    switch (where()) {
      case Frame::Top:
        stack_.push_back(Frame::Root);
        break;
      case Frame::Root:
        stack_.push_back(member_ == Member::Slicers ? Frame::Slicers : Frame::Skip);
        break;
      case Frame::Slicers:
        entry_ = SlicerConfig{};
        stack_.push_back(Frame::Slicer);
        break;
      default:
        enterUnread();
        break;
    }
    return true;
  }

  bool end_object() override {
    Frame done = stack_.back();
    stack_.pop_back();
    if (done == Frame::Slicer) cfg_.Slicers[id_] = std::move(entry_);
    return true;
  }

  bool start_array(std::size_t) override {
    switch (where()) {
      case Frame::Root:
        if (member_ == Member::OpenExtensions) {
          cfg_.OpenExtensions.clear();
          stack_.push_back(Frame::Extensions);
        } else {
          stack_.push_back(Frame::Skip);
        }
        break;
      case Frame::Slicers:
        cfg_.Slicers[id_] = SlicerConfig{};
        stack_.push_back(Frame::Skip);
        break;
      case Frame::Slicer:
        if (member_ == Member::Args) {
          entry_.Args.clear();
          stack_.push_back(Frame::Args);
        } else {
          stack_.push_back(Frame::Skip);
        }
        break;
      default:
        enterUnread();
        break;
    }
    return true;
  }

  bool end_array() override {
    stack_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // The container being read: the settings object, the slicers table, one
  // slicer object, its args list, the open_extensions list, or a value of no
  // interest whose content is passed over (so a key inside it is never taken
  // for a setting).
  enum class Frame { Top, Root, Slicers, Slicer, Args, Extensions, Skip };
  enum class Member {
    Ignored,
    DownloadDir,
    LogFile,
    Notifications,
    DefaultSlicer,
    OpenExtensions,
    Slicers,
    Command,
    Args
  };
  enum class Value { Null, String, Bool, Other };

  Frame where() const { return stack_.empty() ? Frame::Top : stack_.back(); }

  // An object or array that sets nothing, its content passed over. As an
  // element of args it is a wrong element and keeps its place as an empty text.
  void enterUnread() {
    if (where() == Frame::Args) entry_.Args.emplace_back();
    stack_.push_back(Frame::Skip);
  }

  Member memberFor(const std::string& folded) const {
    if (where() == Frame::Root) {
      if (folded == "download_dir") return Member::DownloadDir;
      if (folded == "log_file") return Member::LogFile;
      if (folded == "notifications") return Member::Notifications;
      if (folded == "default_slicer") return Member::DefaultSlicer;
      if (folded == "open_extensions") return Member::OpenExtensions;
      if (folded == "slicers") return Member::Slicers;
    } else {
      if (folded == "command") return Member::Command;
      if (folded == "args") return Member::Args;
    }
    return Member::Ignored;
  }

  // null leaves a text as it was and empties a list or table; a value of the
  // wrong type leaves its field as it was.
  bool scalar(Value kind, std::string* text) {
    switch (where()) {
      case Frame::Root:
        if (kind == Value::String && member_ == Member::DownloadDir) {
          cfg_.DownloadDir = std::move(*text);
        } else if (kind == Value::String && member_ == Member::LogFile) {
          cfg_.LogFile = std::move(*text);
        } else if (kind == Value::Bool && member_ == Member::Notifications) {
          cfg_.Notifications = flag_;
        } else if (kind == Value::String && member_ == Member::DefaultSlicer) {
          cfg_.DefaultSlicer = std::move(*text);
        } else if (kind == Value::Null && member_ == Member::Slicers) {
          cfg_.Slicers.clear();
        } else if (kind == Value::Null && member_ == Member::OpenExtensions) {
          cfg_.OpenExtensions.clear();
        }
        break;
      case Frame::Slicers:
        // Not a slicer object: the id is there but configures nothing, and
        // like any later entry it replaces an earlier one of the same id.
        cfg_.Slicers[id_] = SlicerConfig{};
        break;
      case Frame::Slicer:
        if (kind == Value::String && member_ == Member::Command) {
          entry_.Command = std::move(*text);
        } else if (kind == Value::Null && member_ == Member::Args) {
          entry_.Args.clear();
        }
        break;
      case Frame::Args:
        // A wrong element keeps its place as an empty text.
        entry_.Args.push_back(kind == Value::String ? std::move(*text) : std::string());
        break;
      case Frame::Extensions:
        // Unlike an argument, an extension has no place to keep: a wrong
        // element is simply not one.
        if (kind == Value::String) cfg_.OpenExtensions.push_back(std::move(*text));
        break;
      default:
        break;
    }
    return true;
  }

  Config& cfg_;
  std::vector<Frame> stack_;
  Member member_ = Member::Ignored;  // the member whose value comes next
  bool flag_ = false;                // the value of the boolean being read
  std::string id_;                   // the slicer id whose entry comes next
  SlicerConfig entry_;               // the slicer object being read
};

}  // namespace

Config parseConfig(std::string_view document) {
  try {
    std::string doc = repairStrings(document);
    // The reader fills a record of its own, given back only once the whole
    // document has parsed, so a file that breaks halfway sets nothing rather
    // than its first half. The parser also refuses two things that RFC 8259
    // allows: a number beyond the range of a double (1e400) and an escaped
    // lone surrogate (\ud800). No setting is a number and a lone surrogate is
    // not text, so such a file is taken as broken like any other invalid
    // document.
    Config cfg;
    ConfigReader reader(cfg);
    if (!nlohmann::json::sax_parse(doc, &reader)) return {};
    return cfg;
  } catch (...) {
    // Out of memory is the only way here; a settings file never stops the program.
    return {};
  }
}
