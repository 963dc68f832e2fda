// Writes the seed corpus of every fuzz target into DIR/<target>/ (made at
// run time, never checked in): the sample script, small hand-made inputs,
// and packages from the packed-format writer laid out in the input form of
// the package targets.
//   zpk_fuzz_seeds DIR SAMPLE-SCRIPT
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/strings.h"
#include "fuzz_support.h"
#include "package/lzma.h"
#include "package/writer.h"
#include "engine/install_journal.h"

namespace {

void Seed(const std::string& dir, const std::string& target, int n, std::string_view data) {
  zpk::ForceFolders(dir + target);
  zpk::WriteWholeFile(dir + target + "\\seed" + std::to_string(n), data);
}

std::string Packed(const std::vector<zpk::PackageFile>& files, int64_t volume_size, int level,
                   zpk::Compression method = zpk::Compression::Zlib, int64_t solid = 0) {
  const std::string folder = zpk::fuzz::ScratchFolder() + "seed\\";
  zpk::RemoveTree(folder);
  zpk::ForceFolders(folder);
  zpk::WritePackage(folder, files, volume_size, level, method, solid);
  return zpk::fuzz::PackPackage(folder);
}

std::string Lengths(const std::vector<std::string>& files) {
  std::string out;
  for (const std::string& data : files) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((data.size() >> (8 * i)) & 0xFF);
    out += data;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zpk_fuzz_seeds DIR SAMPLE-SCRIPT\n");
    return 1;
  }
  const std::string dir = zpk::AddBackslash(argv[1]);
  const std::string sample = zpk::ReadWholeFile(argv[2]);
  const std::string small_script =
      "[General]\r\nAppname=App\r\nShowReadme=1\r\nShowLicense=1\r\n[Background]\r\nBill=b\\bill.gif\r\n"
      "logo=logo.bmp\r\n[Files]\r\nDefaultFolder=**REG\r\nDF_ROOT=0x80000002\r\nDF_PATH=Software\\App\r\n"
      "Components=2\r\nC1=Main\r\nC2=Extra\r\n[Main]\r\nGroups=111\r\nSize=10\r\n[Extra]\r\nGroups=10\r\n";

  // The INI reader and the start-up reader: scripts.
  int n = 0;
  for (const std::string& text : {sample, small_script, std::string("[a]\r\nk=\"v\"\r\n;c=1\r\nnokey\r\n[a]\r\nk=2")})
    Seed(dir, "ini", n++, text);
  n = 0;
  for (const std::string& text : {sample, small_script}) Seed(dir, "startup", n++, text);

  // The uninstaller: a log, a zero byte, entries ("*" stands for the log's own seal).
  const std::string log = "16\r\nApp\r\nC:\\App\\a.exe\r\nC:\\App\\sub\\b.dll\r\nC:\\windows.\\x.dll\r\n"
                          "\\\\localhost\\C$\\Windows\\y.dll\r\n\\\\?\\C:\\App\\c.txt\r\n"
                          "C:\\Users\\u\\Programs\\App\\App.lnk\r\n";
  Seed(dir, "uninstall", 0,
       log + std::string(1, '\0') + "App|C:\\Windows\\unplenvast.exe \"C:\\App\\uninstall.uni\"|*\r\n");
  Seed(dir, "uninstall", 1,
       log + std::string(1, '\0') + "Other|C:\\Windows\\unplenvast.exe C:\\App\\uninstall.uni|00\r\n");

  // The journal: a seal ("*": the right chain), a line end, the journal.
  std::string journal;
  for (const zpk::JournalEntry& e :
       {zpk::JournalEntry{.What = zpk::JournalEntry::NewFolder, .Path = "C:\\App"},
        zpk::JournalEntry{.What = zpk::JournalEntry::NewFile, .Path = "C:\\App\\a.exe"},
        zpk::JournalEntry{.What = zpk::JournalEntry::SetAside, .Path = "C:\\App\\b.dll", .Name = "C:\\App\\~zpk1_old0001.tmp"},
        zpk::JournalEntry{.What = zpk::JournalEntry::OldValue, .Path = "Software\\A", .Name = "v", .Data = "old",
                          .Root = 0x80000001u, .Type = 1, .Existed = true},
        zpk::JournalEntry{.What = zpk::JournalEntry::OldIni, .Path = "C:\\App\\a.ini", .Name = "N", .Section = "S"},
        zpk::JournalEntry{.What = zpk::JournalEntry::Committed}})
    journal += zpk::JournalLine(e) + "\r\n";
  Seed(dir, "journal", 0, "500 133 " + std::to_string(journal.size()) + " *\n" + journal);
  Seed(dir, "journal", 1, "500 133 " + std::to_string(journal.size() - 5) + " *\n" + journal + "F\tC:\\x\r\n");
  Seed(dir, "journal", 2, "500 133 0 -\nF\tC:\\Windows\\win.ini\r\n");

  // The builder: scripts that name the files its target lays out.
  Seed(dir, "builder", 0,
       "[Build]\r\nReadme=media\\readme.txt\r\nVolumeSize=2000\r\nLevel=6\r\n[Files]\r\nComponents=2\r\n"
       "C1=Program\r\nC2=Tips\r\n[Program]\r\nSize=3000\r\n\"%appfolder%\\notes.exe\",bin\\notes.exe=\r\n"
       "[Tips]\r\nSize=1\r\n\"%appfolder%\\tips.txt\"=\r\n\"%appfolder%\\old.txt\",tips.txt=NOT\r\n");
  Seed(dir, "builder", 1, sample);

  // The index: texts as the writer makes them, and a volume name that
  // leaves the package folder.
  const std::string package = Packed({{"Setup.idx", "setup.zpk", small_script},
                                      {"Setup.idx", "//README", "Read me"},
                                      {"Data.idx", "%appfolder%\\a.txt", std::string(5000, 'a')},
                                      {"Data.idx", "%appfolder%\\a.txt.bak", "b"},
                                      {"Data.idx", "%appfolder%\\B.TXT", "c"}},
                                     1500, 9);
  zpk::fuzz::LayOutPackage(package, zpk::fuzz::ScratchFolder() + "layout\\");
  Seed(dir, "index", 0, zpk::ReadWholeFile(zpk::fuzz::ScratchFolder() + "layout\\Data.idx"));
  Seed(dir, "index", 1, zpk::ReadWholeFile(zpk::fuzz::ScratchFolder() + "layout\\Setup.idx"));
  Seed(dir, "index", 2, "setup.zpk*..\\..\\..\\etc\\passwd*0*20*0\r\nx|Set up.z01*  123*+7*$1F\r\n");

  // Extraction over a folder made from the input: hand-made folders.
  n = 0;
  for (const std::string& input :
       {Lengths({"setup.zpk*..\\..\\..\\etc\\passwd*0*20*0\r\n"}),
        Lengths({"setup.zpk*Setup.zyz*0*20*0\r\n", "", std::string(20, '\0')}),
        Lengths({"a*Setup.zyz*0*30*10\r\nb*CON*0*1*1\r\n", "x*Setup.zyz*10*30*5\r\n", std::string(20, 'z')}),
        Lengths({"", "", ""})})
    Seed(dir, "extract_folder", n++, input);

  // Extraction over mutated valid packages: the writer's, at several volume
  // sizes and levels.
  n = 0;
  Seed(dir, "extract_package", n++, package);
  Seed(dir, "extract_package", n++,
       Packed({{"Setup.idx", "setup.zpk", sample}, {"Data.idx", "x", std::string(3000, 'q') + "tail"}}, 0, 1));
  Seed(dir, "extract_package", n++, Packed({{"Data.idx", "stored", "not compressed at all"}}, 7, 0));
  Seed(dir, "extract_package", n++,
       Packed({{"Setup.idx", "setup.zpk", sample}, {"Data.idx", "x", std::string(3000, 'q') + "tail"}}, 700, 9,
              zpk::Compression::Lzma));

  // Solid blocks: entries taken from one stream, one after the other.
  Seed(dir, "extract_package", n++,
       Packed({{"Data.idx", "a", sample}, {"Data.idx", "b", std::string(2000, 'q')}, {"Data.idx", "c", ""},
               {"Data.idx", "d", sample + "tail"}},
              0, 9, zpk::Compression::Lzma, 1 << 20));
  Seed(dir, "extract_package", n++,
       Packed({{"Data.idx", "a", "first"}, {"Data.idx", "b", std::string(900, 'r')}}, 0, 0, zpk::Compression::Lzma,
              1 << 20));

  // The LZMA decoder alone: the unpacked size in 3 bytes, then a payload.
  n = 0;
  for (const std::string& text : {sample, std::string(5000, 'a') + sample + sample, std::string("x")}) {
    std::string payload;
    size_t at = 0;
    zpk::LzmaEncodePayload(
        9, static_cast<int64_t>(text.size()),
        [&](uint8_t* buffer, size_t wanted) {
          const size_t got = std::min(wanted, text.size() - at);
          std::copy_n(text.data() + at, got, reinterpret_cast<char*>(buffer));
          at += got;
          return got;
        },
        [&](const uint8_t* bytes, size_t got) { payload.append(reinterpret_cast<const char*>(bytes), got); });
    const std::string size = {static_cast<char>(text.size()), static_cast<char>(text.size() >> 8),
                              static_cast<char>(text.size() >> 16)};
    Seed(dir, "lzma", n++, size + payload);
  }
  return 0;
}
