// The resources of a Windows program (setup.exe) as the builder stamps them:
// the icon, the version information and the package data the program
// carries, written without any tool of the platform so that a build on
// Linux stamps the same bytes as one on Windows.
//
//   zpkbuild::ProgramStamp stamp;
//   stamp.Icon = zpk::ReadWholeFile("app.ico");
//   stamp.HasVersion = true;
//   stamp.Version.ProductName = "Sample";
//   stamp.Version.FileVersion = "2.1 beta";      // fixed version 2.1.0.0
//   stamp.Data.emplace_back("ZPKPACKAGE", bytes);
//   const std::string stamped = zpkbuild::StampProgram(program, stamp);  // throws BuildError
//
// The new resource tree goes into a section of its own after the last one
// (".rsrc2"); the linker's resource section stays where it is, no longer
// referenced. A program stamped before gets its ".rsrc2" replaced, so that
// stamping again neither grows the program nor piles up sections. Everything
// the stamp does not name (the manifest above all) is kept byte for byte.
// The same inputs always give the same bytes.
//
// Refused (BuildError, one line): an image that is not PE32 or PE32+ or is
// damaged anywhere the stamping reads, a program that carries data after its
// last section or is signed (stamp before appending or signing), a header
// area without room for one more section header, and an icon that is not an
// .ico file.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zpkbuild {

// UTF-8; an empty string is left out of the string table.
struct VersionStrings {
  std::string ProductName;
  std::string CompanyName;
  std::string FileDescription;
  std::string FileVersion;
  std::string ProductVersion;
  std::string LegalCopyright;
};

struct ProgramStamp {
  // The bytes of an .ico file; empty: the program's icons stay as they are.
  // Otherwise every icon group goes, with the icons it used, and the file's
  // images become icons 1..n (language 0x0409) of icon group 1.
  std::string Icon;
  // Replaces every version resource with version 1 (language 0x0409). The
  // fixed file and product versions are the first (up to) four decimal
  // numbers of FileVersion and ProductVersion, each at most 65535 ("2.1 beta"
  // is 2.1.0.0; none is 0.0.0.0).
  bool HasVersion = false;
  VersionStrings Version;
  // RCDATA resources (type 10, language neutral) by name: upper-case ASCII
  // letters and digits, since the platform looks names up upper-cased. One
  // of the same name (in any language) is replaced; of two equal names in
  // this list the later wins.
  std::vector<std::pair<std::string, std::string>> Data;
};

// `program` (the bytes of a PE32 or PE32+ .exe) with its resources changed as
// `stamp` says, and its header checksum recomputed.
std::string StampProgram(const std::string& program, const ProgramStamp& stamp);

// One resource. A level named by a string has Id 0 and the name in UTF-8; one
// named by a number has an empty name.
struct ResourceLeaf {
  uint32_t TypeId = 0;
  std::string TypeName;
  uint32_t NameId = 0;
  std::string Name;
  uint16_t Language = 0;
  std::string Data;
};

// Every resource of the program, in the order of its resource tree; empty
// when it has none. Throws BuildError when the program is not a PE image or
// its resource tree is damaged.
std::vector<ResourceLeaf> ReadResources(const std::string& program);

// The string table of the program's version resource (key -> value, UTF-8;
// the first table when there are several) and its fixed file version; empty
// (zeros) when there is no readable version resource. Both throw as
// ReadResources does.
std::map<std::string, std::string> ReadVersionStrings(const std::string& program);
std::array<uint16_t, 4> ReadFixedFileVersion(const std::string& program);

}  // namespace zpkbuild
