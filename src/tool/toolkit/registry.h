// The offline tools this program offers and the inputs each one reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lv::toolkit {

// How an input is taken: as a whole ("bytes") or as one line of text ("line").
enum class Shape { kBytes, kLine };
std::string_view ShapeWord(Shape s);

struct Input {
  std::string name;  // also its key in a request and the stem of its file switch
  toolkit::Shape shape = Shape::kBytes;
  std::int64_t max_bytes = 0;
  std::string file;           // the example file name help shows
  bool may_be_empty = false;  // an empty value is acceptable; each tool judges it
  bool visible = false;       // may be echoed while it is pasted
};

struct Tool {
  std::string id;
  std::string category;
  std::string title;
  std::string summary;
  std::vector<std::string> keywords;
  std::vector<toolkit::Input> inputs;

  // "file" for the first input, "<name>-file" for every other.
  std::string FileSwitch(std::size_t i) const;
  // The input of that name, or null.
  const toolkit::Input* InputNamed(std::string_view name) const;
};

// "certificates", "proxy", "tokens", in this order.
std::span<const std::string_view> Categories();
// Every tool, in the order they are listed.
std::span<const Tool> All();
// The tool with that ID, or null.
const Tool* Find(std::string_view id);

}  // namespace lv::toolkit
