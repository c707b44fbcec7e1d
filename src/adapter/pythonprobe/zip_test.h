// Test support: a small ZIP archive of stored members, and a Windows pip launcher built the way pip
// builds one: a launcher executable, a "#!" line, and the archive that holds the script.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lv::pythonprobe::zip {

inline std::uint32_t Crc32(const std::string& data) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Offsets in the archive count from its own first byte, as in an archive written on its own and
// appended to something else afterwards.
inline std::string Archive(const std::vector<std::pair<std::string, std::string>>& members,
                           const std::string& comment = "") {
  std::string body, directory;
  for (const auto& [name, data] : members) {
    std::string common;
    Put(common, 20, 2);  // version needed
    Put(common, 0, 2);   // flags
    Put(common, 0, 2);   // stored
    Put(common, 0, 4);   // time and date
    Put(common, Crc32(data), 4);
    Put(common, static_cast<std::uint32_t>(data.size()), 4);
    Put(common, static_cast<std::uint32_t>(data.size()), 4);
    Put(common, static_cast<std::uint32_t>(name.size()), 2);
    Put(common, 0, 2);  // extra
    directory += std::string("PK\x01\x02", 4);
    Put(directory, 20, 2);  // made by
    directory += common;
    Put(directory, 0, 2);  // comment
    Put(directory, 0, 2);  // disk
    Put(directory, 0, 2);  // internal attributes
    Put(directory, 0, 4);  // external attributes
    Put(directory, static_cast<std::uint32_t>(body.size()), 4);
    directory += name;
    body += std::string("PK\x03\x04", 4) + common + name + data;
  }
  std::string end("PK\x05\x06", 4);
  Put(end, 0, 4);  // disk numbers
  Put(end, static_cast<std::uint32_t>(members.size()), 2);
  Put(end, static_cast<std::uint32_t>(members.size()), 2);
  Put(end, static_cast<std::uint32_t>(directory.size()), 4);
  Put(end, static_cast<std::uint32_t>(body.size()), 4);
  Put(end, static_cast<std::uint32_t>(comment.size()), 2);
  return body + directory + end + comment;
}

// A launcher executable's own bytes: a PE header's start and some code.
inline std::string Stub() {
  return std::string("MZ\x90\0\x03\0\0\0", 8) + std::string(120, '\xcc') +
         "This program cannot be run in DOS mode.\r\n";
}

inline std::string Launcher(const std::string& shebang_line) {
  return Stub() + shebang_line +
         Archive(
             {{"__main__.py", "import sys\nfrom pip._internal.cli.main import main\nsys.exit(main())\n"}});
}

}  // namespace lv::pythonprobe::zip
