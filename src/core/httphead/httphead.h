// The head of an HTTP/1 response as it comes from a peer this program does not trust: the status
// line and the header fields, read up to the blank line that ends them and never past a size limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lv::httphead {

// The most bytes a head may take, its closing blank line included.
inline constexpr std::size_t kMaxHead = 64 * 1024;

// No blank line has ended a head yet, and more bytes may bring one.
inline constexpr ErrorId kErrCutShort{"the response head has not ended yet"};
// No blank line ends a head within kMaxHead bytes.
inline constexpr ErrorId kErrTooLong{"the response head runs past the size this program reads"};
// The head ended and is not an HTTP/1 response head.
inline constexpr ErrorId kErrMalformed{"the response head is not an HTTP/1 response head"};

struct StatusLine {
  std::string version;  // "HTTP/1." and the byte after it, as sent
  int code = 0;         // 100 to 999
  std::string rest;     // what follows the code as sent: normally a space and the reason phrase
  // The line again, byte for byte as it was read.
  std::string Text() const;
};

// A header field, its name and value trimmed of the blanks around them.
struct Field {
  std::string name;
  std::string value;
};

struct Head {
  StatusLine status;
  std::vector<Field> fields;  // in the order sent, repeats kept
  std::size_t size = 0;       // the bytes the head took, its closing blank line included
  // The values of every field called name (case ignored), in the order sent.
  std::vector<std::string> Values(std::string_view name) const;
};

// Reads the head at the start of received; whatever follows it is left alone. Lines end with CR LF
// and nothing else: a head written with bare LFs never ends. The status line is "HTTP/1.", one more
// byte, a space and three digits making 100 to 999. Every later line must hold a ":"; blanks in
// front of a name are dropped, so a continuation line folded the obsolete way is read as a field of
// its own when it holds a ":" and makes the head malformed when it does not. Fails with kErrCutShort,
// kErrTooLong or kErrMalformed.
Result<Head> Parse(std::string_view received);

}  // namespace lv::httphead
