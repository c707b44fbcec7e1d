// Python's own zipfile module builds launchers the way pip does and says where their archives start.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "adapter/file/tempdir_test.h"
#include "adapter/probe/run.h"
#include "adapter/pythonprobe/launcher.h"

namespace lv::pythonprobe {
namespace {

// Writes launchers into the folder and prints, per launcher, its path, where zipfile finds the archive
// (-1 when it finds none) and the interpreter its "#!" line was written with.
constexpr std::string_view kCorpus = R"(
import io, os, random, sys, zipfile
folder, rng = sys.argv[1], random.Random(int(sys.argv[2]))
def noise(n):
    return rng.randbytes(n).replace(b"PK\x05\x06", b"PK\x05\x07")
for n in range(int(sys.argv[3])):
    stub = b"MZ" + noise(rng.randrange(64, 3000))
    if rng.random() < 0.3:
        stub += b"#!C:\\old\\python.exe\r\n" + noise(rng.randrange(0, 200))
    target = rng.choice([r"C:\Python312\python.exe", r"C:\Program Files\Python 3.12\python.exe",
                         r"D:\venv\Scripts\python.exe", r"C:\Users\me\AppData\Local\Programs\Python\Python311\python.exe"])
    named = '"%s"' % target if " " in target else target
    line = b"#!" + named.encode() + rng.choice([b"", b" -E", b" -s -E"]) + rng.choice([b"\r\n", b"\n"])
    archive = b""
    if rng.random() < 0.9:
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", rng.choice([zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED])) as z:
            z.writestr("__main__.py", "import sys\nfrom pip._internal.cli.main import main\nsys.exit(main())\n")
            for k in range(rng.randrange(0, 4)):
                z.writestr("m%d.py" % k, noise(rng.randrange(0, 5000)))
            if rng.random() < 0.3:
                z.comment = b"built by a test " * rng.randrange(1, 20)
        archive = buffer.getvalue()
    path = os.path.join(folder, "l%d.exe" % n)
    with open(path, "wb") as f:
        f.write(stub + line + archive)
    try:
        with zipfile.ZipFile(path) as z:
            assert z.testzip() is None
            start = min(i.header_offset for i in z.infolist())
    except zipfile.BadZipFile:
        start, target = -1, ""
    print(path, start, target, sep="\t")
)";

// This fixture supplies dir_, the folder the corpus script writes its launchers into.
class PythonLauncherOracle : public file::TempDirTest {};

TEST_F(PythonLauncherOracle, ArchiveStartAgreesWithZipfile) {
  constexpr int kCount = 300;
  // The script gets the folder, a fixed seed and the count. The seed makes each run build the same
  // corpus.
  auto out = probe::Run(Context(), "/usr/bin/python3",
                        {"-c", std::string(kCorpus), dir_, "20261217", std::to_string(kCount)});
  ASSERT_TRUE(out) << out.error().Text();
  ASSERT_EQ(out->exit_code, 0) << out->stderr_text;
  std::istringstream lines(out->stdout_text);
  std::string line;
  int checked = 0, with_archive = 0;
  while (std::getline(lines, line)) {
    // Each line is path, start and target separated by tabs; tabs are used because targets may
    // contain spaces.
    auto tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    std::string path = line.substr(0, tab), target = line.substr(tab2 + 1);
    long long start = std::stoll(line.substr(tab + 1, tab2 - tab - 1));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto ours = ArchiveStart(bytes);
    // When zipfile finds no archive, ArchiveStart must find none either. The corpus rewrites stray
    // signatures in its noise, so none can appear by chance.
    if (start < 0) {
      EXPECT_FALSE(ours) << path;
    } else {
      ++with_archive;
      // zipfile's answer is the lowest local-header offset.
      EXPECT_EQ(ours, static_cast<std::size_t>(start)) << path;
    }
    // The corpus writes an empty target where zipfile finds no archive.
    EXPECT_EQ(LauncherTarget(bytes), target.empty() ? std::nullopt : std::optional(target)) << path;
    ++checked;
  }
  // Every launcher the script wrote must have been checked.
  EXPECT_EQ(checked, kCount);
  // More than half must have had an archive, so a corpus that built none cannot pass unnoticed.
  EXPECT_GT(with_archive, kCount / 2);
}

}  // namespace
}  // namespace lv::pythonprobe
