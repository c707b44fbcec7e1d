// Errors are values. An Error carries the sentence a person reads plus the identities and typed
// details it wraps, so callers recognise a failure by identity (Is) or by type (As), never by text.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lv {

// A sentinel: compared by address. Define one per recognisable failure:
//   inline constexpr ErrorId ErrNotOurs{"dns answer is not ours"};
struct ErrorId {
  const char* text;
};

// Base of the typed error kinds that carry fields (a refused path, a refused dial, ...).
struct ErrorDetail {
  virtual ~ErrorDetail() = default;
};

class Error {
 public:
  Error() = default;
  explicit Error(std::string text) : text_(std::move(text)) {}

  // An error that is the sentinel itself; its text is the sentinel's.
  static Error Of(const ErrorId& id);
  // An error with its own text that is also recognisable as the sentinel.
  static Error Of(const ErrorId& id, std::string text);
  // An error carrying a typed detail, found again with As<T>.
  static Error With(std::shared_ptr<const ErrorDetail> detail, std::string text);
  // Several errors as one: the texts joined by line feeds, every identity and detail kept.
  static Error Join(const std::vector<Error>& errors);

  // A new text around this error, the way "%w" wraps: the identities and details stay.
  Error Wrap(std::string text) const;

  const std::string& Text() const { return text_; }
  bool Is(const ErrorId& id) const;
  template <class T>
  const T* As() const {
    for (const auto& d : details_) {
      if (auto p = dynamic_cast<const T*>(d.get())) return p;
    }
    return nullptr;
  }

 private:
  std::string text_;
  std::vector<const ErrorId*> ids_;
  std::vector<std::shared_ptr<const ErrorDetail>> details_;
};

inline bool Is(const Error& err, const ErrorId& id) {
  return err.Is(id);
}

template <class T>
const T* As(const Error& err) {
  return err.As<T>();
}

// Wraps inner with a text that begins with prefix, the way "prefix: %w" does.
Error Wrapf(std::string_view prefix, const Error& inner);

// A value or the Error that stopped it. It is a std::expected in every way but one: a call whose
// Result is thrown away draws a warning, an error in the test build, so no failure goes unseen.
template <class T = void>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using Base = std::expected<T, Error>;
  using Base::Base;

  constexpr Result() = default;
  // Inherited constructors never take the base itself, so an expected made elsewhere (a standard
  // algorithm's, a monadic operation's) comes in through these.
  constexpr Result(const Base& other) : Base(other) {}
  constexpr Result(Base&& other) : Base(std::move(other)) {}

  // Compares as the expected does. With a value on the left (as EXPECT_EQ writes it) the standard's
  // own operator would turn that value into an expected and recurse; this one is found first.
  template <class U>
  friend constexpr bool operator==(const Result& result, const U& other) {
    return static_cast<const Base&>(result) == other;
  }
};

// Drops a Result on purpose, for the rare failure that has nowhere left to go (a last word to a reader
// that is gone, a wait whose outcome the caller looks up afterwards). Each call says why beside it.
template <class T>
constexpr void IgnoreResult(const Result<T>&) {}

inline std::unexpected<Error> Fail(Error err) {
  return std::unexpected<Error>(std::move(err));
}
inline std::unexpected<Error> Fail(std::string text) {
  return std::unexpected<Error>(Error(std::move(text)));
}

}  // namespace lv
