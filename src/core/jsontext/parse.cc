#include "core/jsontext/parse.h"

#include <fmt/format.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <memory>
#include <optional>
#include <unordered_set>

#include "base/text.h"

namespace lv::jsontext {
namespace {

// Numbers reach the handler as their literal text; the reader stops after the first value so
// that what follows can be judged here.
constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseStopWhenDoneFlag;

// The reader's input. It notes whether the reader asked past the last byte, which is how an
// input that ends inside its value is told from a malformed one (a NUL byte also reads as '\0').
struct Input {
  using Ch = char;
  std::string_view data;
  std::size_t at = 0;
  bool reached_end = false;

  Ch Peek() {
    if (at < data.size()) return data[at];
    reached_end = true;
    return '\0';
  }
  Ch Take() {
    Ch c = Peek();
    if (at < data.size()) ++at;
    return c;
  }
  std::size_t Tell() const { return at; }
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }
};

std::string PointerSegment(std::string_view name) {
  std::string out = "/";
  for (char c : name) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// The input is valid UTF-8, so the only ill-formed sequences in a decoded string are lone
// surrogates written as \u escapes (three bytes ED A0..BF xx). Each becomes U+FFFD.
std::string Decoded(const char* s, std::size_t n) {
  std::string out(s, n);
  if (text::ValidUTF8(out)) return out;
  std::string fixed;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\xED' && i + 2 < out.size() && static_cast<unsigned char>(out[i + 1]) >= 0xA0) {
      fixed += "\xEF\xBF\xBD";
      i += 2;
    } else {
      fixed += out[i];
    }
  }
  return fixed;
}

// Length of the well-formed JSON number at data[i], or 0.
std::size_t NumberLength(std::string_view data, std::size_t i) {
  auto digit_at = [&](std::size_t k) { return k < data.size() && data[k] >= '0' && data[k] <= '9'; };
  auto digits = [&](std::size_t k) {
    while (digit_at(k)) ++k;
    return k;
  };
  std::size_t k = i;
  if (k < data.size() && data[k] == '-') ++k;
  if (!digit_at(k)) return 0;
  k = data[k] == '0' ? k + 1 : digits(k);
  if (k < data.size() && data[k] == '.') {
    if (!digit_at(k + 1)) return 0;
    k = digits(k + 1);
  }
  if (k < data.size() && (data[k] == 'e' || data[k] == 'E')) {
    ++k;
    if (k < data.size() && (data[k] == '+' || data[k] == '-')) ++k;
    if (!digit_at(k)) return 0;
    k = digits(k);
  }
  return k - i;
}

// The reader refuses a number beyond the range of a double even when it hands numbers over as
// text, though such a number is valid JSON. So the reader may be given a copy in which every number
// that has an exponent or many digits is a zero of the same length ("0e000..."); the handler takes
// each number's text from the original bytes by position. Nothing when no number needs it.
std::optional<std::string> WithTameNumbers(std::string_view data) {
  std::optional<std::string> out;
  bool in_string = false;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (in_string) {
      if (c == '\\') ++i;
      if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
      continue;
    }
    std::size_t n = (c == '-' || (c >= '0' && c <= '9')) ? NumberLength(data, i) : 0;
    if (n == 0) continue;
    if (n >= 16 || data.substr(i, n).find_first_of("eE") != std::string_view::npos) {
      if (!out) out.emplace(data);  // copied only once a number needs it
      out->replace(i, n, "0e" + std::string(n - 2, '0'));
    }
    i += n - 1;
  }
  return out;
}

class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
 public:
  // A lenient builder keeps strings as the reader decoded them and nests without limit.
  Builder(std::string_view original, const Input& in, bool strict = true)
      : original_(original), in_(in), strict_(strict) {}

  bool Null() { return Add(Value{}); }
  bool Bool(bool b) { return Add(Value{.kind = Kind::kBoolean, .text = b ? "true" : "false"}); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    (void)s;  // the reader may have seen a stand-in; the text is the original's
    return Add(Value{.kind = Kind::kNumber, .text = std::string(original_.substr(in_.Tell() - n, n))});
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    return Add(Value{.kind = Kind::kString, .text = strict_ ? Decoded(s, n) : std::string(s, n)});
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    Frame& top = frames_.back();
    top.key = Decoded(s, n);
    if (!top.names.insert(top.key).second) duplicates_.push_back({top.pointer, top.key});
    return true;
  }
  bool StartObject() { return Open(Kind::kObject); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool StartArray() { return Open(Kind::kArray); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

  bool TooDeep() const { return too_deep_; }
  Parsed Take() { return Parsed{std::move(root_), std::move(duplicates_)}; }

 private:
  struct Frame {
    Value value;
    std::string pointer;
    std::string key;  // name of the member being read
    std::unordered_set<std::string> names;
  };

  bool Add(Value v) {
    if (frames_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Frame& top = frames_.back();
    if (top.value.kind == Kind::kObject) {
      top.value.members.push_back(Member{std::move(top.key), std::move(v)});
    } else {
      top.value.items.push_back(std::move(v));
    }
    return true;
  }

  bool Open(Kind kind) {
    if (strict_ && frames_.size() == kMaxDepth) {
      too_deep_ = true;
      return false;
    }
    std::string pointer;
    if (!frames_.empty()) {
      const Frame& top = frames_.back();
      pointer = top.pointer + (top.value.kind == Kind::kObject ? PointerSegment(top.key)
                                                               : fmt::format("/{}", top.value.items.size()));
    }
    frames_.push_back(Frame{.value = Value{.kind = kind}, .pointer = std::move(pointer)});
    return true;
  }

  bool Close() {
    Value done = std::move(frames_.back().value);
    frames_.pop_back();
    return Add(std::move(done));
  }

  std::string_view original_;
  const Input& in_;
  std::vector<Frame> frames_;
  Value root_;
  std::vector<Duplicate> duplicates_;
  bool strict_;
  bool too_deep_ = false;
};

// Passes each event on to a Visitor, held to the same depth as a strict Builder.
class Forwarder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Forwarder> {
 public:
  Forwarder(std::string_view original, const Input& in, Visitor& visitor)
      : original_(original), in_(in), visitor_(visitor) {}

  bool Null() { return Scalar(Kind::kNull, ""); }
  bool Bool(bool b) { return Scalar(Kind::kBoolean, b ? "true" : "false"); }
  bool RawNumber(const char*, rapidjson::SizeType n, bool) {
    return Scalar(Kind::kNumber, original_.substr(in_.Tell() - n, n));
  }
  // A well-formed string is passed on as the reader holds it, without a copy.
  bool String(const char* s, rapidjson::SizeType n, bool) {
    std::string_view text(s, n);
    return text::ValidUTF8(text) ? Scalar(Kind::kString, text) : Scalar(Kind::kString, Decoded(s, n));
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    std::string_view name(s, n);
    if (text::ValidUTF8(name)) {
      visitor_.Key(name);
    } else {
      visitor_.Key(Decoded(s, n));
    }
    return true;
  }
  bool StartObject() { return Open(Kind::kObject); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool StartArray() { return Open(Kind::kArray); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

  bool TooDeep() const { return too_deep_; }

 private:
  bool Scalar(Kind kind, std::string_view text) {
    visitor_.Scalar(kind, text);
    return true;
  }
  bool Open(Kind kind) {
    if (depth_ == kMaxDepth) {
      too_deep_ = true;
      return false;
    }
    ++depth_;
    visitor_.Open(kind);
    return true;
  }
  bool Close() {
    --depth_;
    visitor_.Close();
    return true;
  }

  std::string_view original_;
  const Input& in_;
  Visitor& visitor_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
};

lv::Error Failure(std::size_t offset, std::string problem) {
  auto detail = std::make_shared<const Error>(offset, std::move(problem));
  return lv::Error::With(detail, detail->Message());
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string Error::Message() const {
  return fmt::format("{} at byte {}", problem, offset);
}

namespace {

// Where a reading of the whole text went wrong, if it did: the reader's result r, whether the
// handler found it too deep, and the input it stopped in.
Result<> Judged(std::string_view text, const rapidjson::ParseResult& r, bool too_deep, const Input& in) {
  // Positions name a byte counted from 1; the reader counts from 0, except that it reports a
  // handler's refusal after taking the opening bracket.
  if (too_deep) return Fail(Failure(r.Offset(), fmt::format("nests deeper than {} levels", kMaxDepth)));
  if (r.IsError() && in.reached_end) return Fail(Failure(text.size(), "ends before its JSON value does"));
  if (r.IsError()) return Fail(Failure(r.Offset() + 1, "is not valid JSON"));
  std::size_t rest = in.Tell();
  while (rest < text.size() && IsSpace(text[rest])) ++rest;
  if (rest < text.size()) return Fail(Failure(rest + 1, "goes on after its JSON value"));
  return {};
}

// One pass of the reader over text, whose numbers are taken from original.
Result<Parsed> ReadOnce(std::string_view text, std::string_view original, bool& number_too_big) {
  Input in{text};
  Builder builder(original, in);
  rapidjson::Reader reader;
  rapidjson::ParseResult r = reader.Parse<kFlags>(in, builder);
  number_too_big = r.Code() == rapidjson::kParseErrorNumberTooBig;
  if (auto judged = Judged(text, r, builder.TooDeep(), in); !judged) return Fail(judged.error());
  return builder.Take();
}

Result<> CheckUTF8(std::string_view data) {
  for (std::size_t i = 0; i < data.size(); i += text::DecodeRune(data, i).width) {
    if (static_cast<unsigned char>(data[i]) >= 0x80 && !text::ValidAt(data, i)) {
      return Fail(Failure(i + 1, "is not valid UTF-8"));
    }
  }
  return {};
}

}  // namespace

Result<Parsed> Parse(std::string_view data) {
  if (auto utf8 = CheckUTF8(data); !utf8) return Fail(utf8.error());
  bool number_too_big = false;
  auto parsed = ReadOnce(data, data, number_too_big);
  if (!number_too_big) return parsed;
  return ReadOnce(WithTameNumbers(data).value_or(std::string(data)), data, number_too_big);
}

Result<> Scan(std::string_view data, Visitor& visitor) {
  if (auto utf8 = CheckUTF8(data); !utf8) return Fail(utf8.error());
  // Numbers are tamed before the one pass, since a visitor cannot be told to start again.
  std::optional<std::string> tame = WithTameNumbers(data);
  std::string_view text = tame ? std::string_view(*tame) : data;
  Input in{text};
  Forwarder forwarder(data, in, visitor);
  rapidjson::Reader reader;
  rapidjson::ParseResult r = reader.Parse<kFlags>(in, forwarder);
  return Judged(text, r, forwarder.TooDeep(), in);
}

void Visit(const Value& v, Visitor& visitor) {
  switch (v.kind) {
    case Kind::kObject:
      visitor.Open(v.kind);
      for (const auto& m : v.members) {
        visitor.Key(m.name);
        Visit(m.value, visitor);
      }
      visitor.Close();
      return;
    case Kind::kArray:
      visitor.Open(v.kind);
      for (const auto& item : v.items) Visit(item, visitor);
      visitor.Close();
      return;
    default:
      visitor.Scalar(v.kind, v.text);
  }
}

Result<Value> ParseLenient(std::string_view data) {
  Input in{data};
  Builder builder(data, in, false);
  rapidjson::Reader reader;
  rapidjson::ParseResult r = reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(in, builder);
  if (r.IsError()) return Fail(rapidjson::GetParseError_En(r.Code()));
  return std::move(builder.Take().value);
}

}  // namespace lv::jsontext
