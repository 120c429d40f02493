// Pattro on hostile pictures, each in a working folder of its own: pictures as cameras and
// editors write them (XMP metadata, SVG, CMYK, CIELab, a float file with a NaN), a file whose
// header announces more than the image library may hold, a FIFO or a device in place of a
// picture, an output it cannot write, an output that is the row dump or holds a "%d", and a
// row dump on a full disk.
// Labelled "hostile" as well, so that the sanitizer build runs this table on its programs.
#include <Magick++.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "HostilePictures.h"
#include "RunProgram.h"
#include "TempFolder.h"

namespace {

// Runs Pattro with the given arguments in the working folder.
RunResult RunPattro(const std::vector<std::string>& args) { return RunIn(".", PATTRO_BIN, args); }

// Sets environment variables for the programs the test starts, and removes them again.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& vars) {
    for (const auto& v : vars) {
      setenv(v.first.c_str(), v.second.c_str(), 1);
      _names.push_back(v.first);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& n : _names) unsetenv(n.c_str());
  }

 private:
  std::vector<std::string> _names;
};

}  // namespace

// Pictures as cameras, editors and hostile users make them. Each runs in a folder of its own;
// the table gives the exit status, the start of standard error, standard output and the files
// the run leaves besides its input.
TEST(PattroHostile, EachPictureEndsWithItsStatusMessageAndFiles) {
  const std::vector<std::string> stripes = {"output/dumprow.txt", "x.png"};
  // The library's own limits, lowered for one run, stand for a machine without the memory.
  const std::vector<std::pair<std::string, std::string>> lowMemory = {
      {"MAGICK_MEMORY_LIMIT", "64MiB"}, {"MAGICK_MAP_LIMIT", "64MiB"}, {"MAGICK_DISK_LIMIT", "0"}};
  const struct {
    const char* what;
    std::string (*make)();
    std::vector<std::string> args;  // after the word and the input picture
    std::vector<std::pair<std::string, std::string>> env;
    int status;
    std::string errStart;
    std::vector<std::string> left;
    std::string out = "";
  } cases[] = {
      {"JPEG with XMP",
       [] { return hostile::RoseWithXmp("in.jpg"); },
       {"20", "x.png"},
       {},
       0,
       "",
       stripes},
      {"PNG with XMP",
       [] { return hostile::RoseWithXmp("in.png"); },
       {"20", "x.png"},
       {},
       0,
       "",
       stripes},
      {"SVG", [] { return hostile::RedSvg("in.svg"); }, {"5", "x.png"}, {}, 0, "", stripes},
      {"PFM holding a NaN (the library would read it as black)",
       [] { return hostile::PfmWith("in.pfm", std::numeric_limits<float>::quiet_NaN()); },
       {"1", "x.png"},
       {},
       1,
       "Cannot read the picture \"in.pfm\": it holds NaN at row 1, column 2, not a finite number\n",
       {},
       "Error loading in.pfm\n"},
      {"CMYK JPEG",
       [] { return hostile::RoseIn(Magick::CMYKColorspace, "in.jpg"); },
       {"20", "x.png"},
       {},
       0,
       "",
       stripes},
      {"CIELab TIFF",
       [] { return hostile::RoseIn(Magick::LabColorspace, "in.tif"); },
       {"20", "x.png"},
       {},
       0,
       "",
       stripes},
      {"JPEG announcing 3000 x 2000, too large for the library's memory",
       [] { return hostile::JpegAnnouncing("in.jpg", 3000, 2000); },
       {"0", "x.png"},
       lowMemory,
       1,
       "Cannot make the picture \"x.png\" of 3000 x 2000 from \"in.jpg\": the image library "
       "cannot hold it (",
       {}},
      {"output with an unknown extension",
       [] { return hostile::RoseWithXmp("in.jpg"); },
       {"20", "x.xyz"},
       {},
       1,
       "Cannot write the picture \"x.xyz\": no picture format is known for the extension "
       "\".xyz\".\n",
       {}},
      {"FIFO as the picture (no writer: reading it would block for ever)",
       [] { return ::mkfifo("in.fifo", 0600) == 0 ? std::string("in.fifo") : std::string(); },
       {"0", "x.png"},
       {},
       1,
       "Cannot read the picture \"in.fifo\": it is a FIFO (named pipe), not a file\n",
       {},
       "Error loading in.fifo\n"},
      {"a device as the picture",
       [] { return std::string("/dev/zero"); },
       {"0", "x.png"},
       {},
       1,
       "Cannot read the picture \"/dev/zero\": it is a character device, not a file\n",
       {},
       "Error loading /dev/zero\n"},
      {"output that is the row dump, by two names",
       [] { return hostile::RoseWithXmp("in.png"); },
       {"20", "./output//dumprow.txt"},
       {},
       1,
       "Cannot write the picture \"./output//dumprow.txt\": it is the row dump "
       "\"output/dumprow.txt\"; choose another name.\n",
       {}},
      {"output named with %d, written as given",
       [] { return hostile::RoseWithXmp("in.png"); },
       {"20", "x%d.png"},
       {},
       0,
       "",
       {"output/dumprow.txt", "x%d.png"}},
      {"row dump on a full disk (/dev/full): said, and not left half-written",
       [] {
         std::filesystem::create_symlink("/dev/full", "output/dumprow.txt");
         return hostile::RoseWithXmp("in.png");
       },
       {"20", "x.png"},
       {},
       0,
       "Cannot write the row dump \"output/dumprow.txt\": No space left on device; the "
       "picture is made without it.\n",
       {"x.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    std::filesystem::create_directory("output");
    const std::string input = c.make();
    std::vector<std::string> args = {"w", input};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ScopedEnvironment env(c.env);
    const RunResult r = RunPattro(args);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Out, c.out);
    EXPECT_EQ(r.Err.substr(0, c.errStart.size()), c.errStart) << r.Err;
    if (c.errStart.empty()) {
      EXPECT_EQ(r.Err, "");
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator("."))
      if (e.is_regular_file() && e.path() != "./" + input)
        left.push_back(e.path().lexically_relative(".").string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
    std::filesystem::current_path(previous);
  }
}
