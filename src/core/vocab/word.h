// A word of a closed vocabulary: a short text that may also hold a word outside its table (read
// from a saved report), with Valid telling which.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lv::vocab {

struct WordEntry {
  std::string_view word, meaning;
};

// A word of one closed vocabulary: Table is its list of words, and kHasMeanings says whether the
// words carry meaning texts.
template <const auto& Table, bool KHasMeanings = true>
class Word {
 public:
  Word() = default;
  explicit Word(std::string v) : value_(std::move(v)) {}

  bool Valid() const { return Find() != nullptr; }
  std::string_view Meaning() const requires KHasMeanings {
    const WordEntry* e = Find();
    return e ? e->meaning : std::string_view();
  }
  const std::string& String() const { return value_; }
  bool empty() const { return value_.empty(); }
  // The vocabulary's words, in their declared order.
  static std::span<const WordEntry> Entries() { return Table; }

  bool operator==(const Word&) const = default;

 private:
  const WordEntry* Find() const {
    for (const auto& e : Table) {
      if (e.word == value_) return &e;
    }
    return nullptr;
  }
  std::string value_;
};

}  // namespace lv::vocab
