/*
 * Rewrites a Windows program's resources and reads them back. ParseImage finds the headers and
 * section table, and ParseResources turns the resource tree into flat leaves, each with a type,
 * name, language and data. StampProgram then needs this order: CheckStampable, ApplyStamp on the
 * leaves (icon, version, named RCDATA), and WriteTree at the RVA of a section added after all
 * others, followed by patching the section count, resource directory, image size, initialised-data
 * size and checksum. A section left by an earlier stamping is dropped and its header slot reused,
 * so stamping again does not add sections. Offsets read from the bytes are checked through Reader
 * or Fits, and a failure throws BuildError.
 */
#include "zpkbuild/pe_resources.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string_view>

#include "common/unicode.h"
#include "zpkbuild/builder.h"

namespace zpkbuild {

namespace {

// Resource type numbers at the tree's first level. Icons, the icon group and the version leaf the
// stamp adds use kUsEnglish as language; RCDATA leaves use language 0.
constexpr uint32_t kIconType = 3;
constexpr uint32_t kRcDataType = 10;
constexpr uint32_t kGroupIconType = 14;
constexpr uint32_t kVersionType = 16;
constexpr uint32_t kUsEnglish = 0x0409;
constexpr uint32_t kUnicodeCodePage = 0x04B0;

constexpr size_t kSectionHeaderSize = 40;
// Eight bytes, NUL-padded like a section header's name field; IsStampSection compares all eight.
constexpr std::string_view kStampSection(".rsrc2\0\0", 8);
constexpr uint32_t kStampSectionFlags = 0x40000040;  // initialised data, readable
// Indexes into the optional header's data directory array.
constexpr int kResourceDirectory = 2;
constexpr int kCertificateDirectory = 4;
// In an entry's name field it marks a string offset; in its target field it marks a subdirectory
// rather than a data entry.
constexpr uint32_t kSubdirectoryBit = 0x80000000;

// More directory entries than this can only come from directories that
// point at each other's contents over and over: refused before it costs.
constexpr size_t kMaxTreeEntries = size_t(1) << 20;

const char* const kDamagedTree = "the program's resource table is damaged";
const char* const kNotIco = "the icon is not an .ico file";

// ---------------------------------------------------------------------------
// Little-endian bytes

uint16_t Get16(std::string_view bytes, size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); }
// No bounds check here: callers check with Reader, Fits or a prior size test before calling.
uint32_t Get32(std::string_view bytes, size_t at) { return Get16(bytes, at) | uint32_t(Get16(bytes, at + 2)) << 16; }

// Low byte first; `bytes` must already reach at + 2.
void Put16(std::string& bytes, size_t at, uint32_t value) {
  bytes[at] = char(value & 0xFF);
  bytes[at + 1] = char(value >> 8 & 0xFF);
}
void Put32(std::string& bytes, size_t at, uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}
// Grows the string first so Put16 writes inside it.
void Append16(std::string& bytes, uint32_t value) {
  bytes.resize(bytes.size() + 2);
  Put16(bytes, bytes.size() - 2, value);
}
void Append32(std::string& bytes, uint32_t value) {
  bytes.resize(bytes.size() + 4);
  Put32(bytes, bytes.size() - 4, value);
}

// Rounds up to a multiple of `alignment`, which must be nonzero: Align(1000, 512) = 1024,
// Align(1024, 512) = 1024.
uint64_t Align(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Written as a subtraction so that at + size cannot overflow: with 10 bytes, Fits(8, 2) holds,
// Fits(8, 3) does not, Fits(10, 0) holds.
bool Fits(std::string_view bytes, uint64_t at, uint64_t size) {
  return at <= bytes.size() && size <= bytes.size() - at;
}

// Reads whose every offset comes from the bytes themselves: each one is
// checked, and one that falls outside throws `error`.
class Reader {
 public:
  // Keeps `error` as a pointer, so it must outlive the reader; the callers pass the constant
  // messages above.
  Reader(std::string_view bytes, const char* error) : bytes_(bytes), error_(error) {}
  void Need(uint64_t at, uint64_t size) const {
    if (!Fits(bytes_, at, size)) throw BuildError(error_);
  }
  uint16_t U16(uint64_t at) const {
    Need(at, 2);
    return Get16(bytes_, at);
  }
  uint32_t U32(uint64_t at) const {
    Need(at, 4);
    return Get32(bytes_, at);
  }
  // The view points into the reader's bytes and is valid only while they are.
  std::string_view Slice(uint64_t at, uint64_t size) const {
    Need(at, size);
    return bytes_.substr(at, size);
  }
  [[noreturn]] void Fail() const { throw BuildError(error_); }

 private:
  std::string_view bytes_;
  const char* error_;
};

// ---------------------------------------------------------------------------
// The image: headers, sections, and where an RVA lies in the file

struct Section {
  size_t HeaderAt = 0;
  std::string_view Name;  // the 8 bytes of the header
  uint32_t VirtualSize = 0;
  uint32_t VirtualAddress = 0;
  uint32_t SizeOfRawData = 0;
  uint32_t PointerToRawData = 0;

  // A zero VirtualSize falls back to the raw size.
  uint64_t VirtualEnd() const { return uint64_t(VirtualAddress) + (VirtualSize ? VirtualSize : SizeOfRawData); }
  uint64_t RawEnd() const { return uint64_t(PointerToRawData) + SizeOfRawData; }
};

// Bytes is a view of the caller's program; the other fields are file offsets of header parts and
// values copied from them.
struct PeImage {
  std::string_view Bytes;
  size_t CoffAt = 0;
  size_t OptionalAt = 0;
  size_t DirectoriesAt = 0;
  uint32_t DirectoryCount = 0;
  size_t SectionTableAt = 0;
  uint32_t SectionAlignment = 0;
  uint32_t FileAlignment = 0;
  uint32_t SizeOfHeaders = 0;
  std::vector<Section> Sections;

  // The two fields are at the same place in PE32 and PE32+.
  size_t SizeOfInitializedDataAt() const { return OptionalAt + 8; }
  size_t SizeOfImageAt() const { return OptionalAt + 56; }
  size_t CheckSumAt() const { return OptionalAt + 64; }
  // Each data directory entry is 8 bytes, RVA then size: index 2 lies at DirectoriesAt + 16.
  size_t DirectoryAt(int index) const { return DirectoriesAt + 8 * size_t(index); }

  // An index past the count reads as {0, 0}, which callers treat as absent.
  std::pair<uint32_t, uint32_t> Directory(int index) const {
    if (uint32_t(index) >= DirectoryCount) return {0, 0};
    return {Get32(Bytes, DirectoryAt(index)), Get32(Bytes, DirectoryAt(index) + 4)};
  }

  // The file's bytes from `rva` to the end of the section data that holds
  // it (as far as the file and the section's virtual size reach).
  std::optional<std::string_view> From(uint32_t rva) const {
    // Sections are tried in table order and the first one holding `rva` wins. Readable bytes are
    // the smallest of raw size, virtual size and what the file holds. Example: VA 0x3000, raw
    // 0x400 at file 0x800, virtual 0x300; rva 0x3100 gives into 0x100, so 0x200 bytes from file
    // offset 0x900.
    for (const Section& section : Sections) {
      if (rva < section.VirtualAddress) continue;
      uint64_t readable = section.SizeOfRawData;
      if (section.VirtualSize) readable = std::min<uint64_t>(readable, section.VirtualSize);
      // Raw data starting past the file end has nothing readable.
      if (!Fits(Bytes, section.PointerToRawData, 0)) continue;
      readable = std::min<uint64_t>(readable, Bytes.size() - section.PointerToRawData);
      const uint64_t into = rva - section.VirtualAddress;
      if (into < readable) return Bytes.substr(section.PointerToRawData + into, readable - into);
    }
    return std::nullopt;
  }
  std::optional<std::string_view> At(uint32_t rva, uint32_t size) const {
    // A zero size yields an empty view even when `rva` lies in no section.
    if (size == 0) return std::string_view();
    const std::optional<std::string_view> rest = From(rva);
    if (!rest || rest->size() < size) return std::nullopt;
    return rest->substr(0, size);
  }
};

[[noreturn]] void NotAProgram(const std::string& why) {
  throw BuildError("not a Windows program that can be stamped: " + why);
}

PeImage ParseImage(std::string_view bytes) {
  PeImage image;
  image.Bytes = bytes;
  // The PE header's offset sits at 0x3C, so 64 bytes are needed to read it.
  if (bytes.size() < 64 || bytes.substr(0, 2) != "MZ") NotAProgram("no MZ header");
  const uint32_t pe_at = Get32(bytes, 0x3C);
  // 24 bytes: the 4-byte signature plus the 20-byte COFF header.
  if (!Fits(bytes, pe_at, 24) || bytes.substr(pe_at, 4) != std::string_view("PE\0\0", 4)) NotAProgram("no PE header");
  image.CoffAt = pe_at + 4;
  const uint16_t section_count = Get16(bytes, image.CoffAt + 2);
  const uint16_t optional_size = Get16(bytes, image.CoffAt + 16);
  image.OptionalAt = image.CoffAt + 20;
  // At least the 2-byte magic must be present and the declared size must fit in the file.
  if (optional_size < 2 || !Fits(bytes, image.OptionalAt, optional_size)) NotAProgram("truncated optional header");
  const uint16_t magic = Get16(bytes, image.OptionalAt);
  if (magic != 0x10B && magic != 0x20B) NotAProgram("neither PE32 nor PE32+");
  // The data directories begin at 96 in PE32 and at 112 in PE32+.
  const size_t directories_offset = magic == 0x20B ? 112 : 96;
  if (optional_size < directories_offset) NotAProgram("truncated optional header");
  image.SectionAlignment = Get32(bytes, image.OptionalAt + 32);
  image.FileAlignment = Get32(bytes, image.OptionalAt + 36);
  image.SizeOfHeaders = Get32(bytes, image.OptionalAt + 60);
  image.DirectoriesAt = image.OptionalAt + directories_offset;
  // The smallest of the count field just before the directories, 16, and what the optional header
  // holds: a PE32 optional header of 224 bytes allows (224 - 96) / 8 = 16.
  image.DirectoryCount = std::min<uint32_t>(
      {Get32(bytes, image.DirectoriesAt - 4), 16, uint32_t((optional_size - directories_offset) / 8)});
  // The section table follows the optional header at its declared size, not a fixed one.
  image.SectionTableAt = image.OptionalAt + optional_size;
  if (!Fits(bytes, image.SectionTableAt, uint64_t(section_count) * kSectionHeaderSize))
    NotAProgram("truncated section table");
  // Only header fields are copied; whether section data lies in the file is left to
  // CheckStampable.
  for (size_t index = 0; index < section_count; ++index) {
    Section section;
    section.HeaderAt = image.SectionTableAt + index * kSectionHeaderSize;
    section.Name = bytes.substr(section.HeaderAt, 8);
    section.VirtualSize = Get32(bytes, section.HeaderAt + 8);
    section.VirtualAddress = Get32(bytes, section.HeaderAt + 12);
    section.SizeOfRawData = Get32(bytes, section.HeaderAt + 16);
    section.PointerToRawData = Get32(bytes, section.HeaderAt + 20);
    image.Sections.push_back(section);
  }
  return image;
}

// The standard image checksum: the 16-bit words summed with the carries
// folded back in, plus the file's length. The checksum field itself must be
// zero in `bytes` (so that it drops out of the sum).
uint32_t ImageChecksum(std::string_view bytes) {
  uint32_t sum = 0;
  for (size_t at = 0; at < bytes.size(); at += 2) {
    // An odd trailing byte is added as a word on its own.
    sum += at + 1 < bytes.size() ? Get16(bytes, at) : uint8_t(bytes[at]);
    // Folding after every word keeps the sum below 2^17, so it never overflows.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  // A last fold, since the previous one can leave a carry in bit 16.
  sum = (sum & 0xFFFF) + (sum >> 16);
  return sum + uint32_t(bytes.size());
}

// ---------------------------------------------------------------------------
// The resource tree as leaves

// One level's name of a resource: a number or a UTF-16 string.
struct Key {
  // Named picks which of Id and Name holds the key; the other stays 0 or empty.
  bool Named = false;
  uint32_t Id = 0;
  std::u16string Name;

  static Key Number(uint32_t id) { return Key{false, id, {}}; }
  static Key Text(std::u16string name) { return Key{true, 0, std::move(name)}; }
  // True only for a numbered key with that id.
  bool Is(uint32_t id) const { return !Named && Id == id; }
};

// Directory order: names first, compared as the platform compares them
// (ASCII letters without case; equal ones then by their exact units), then
// numbers ascending.
struct KeyOrder {
  // Folds ASCII letters only; other units compare as they are.
  static char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }
  bool operator()(const Key& a, const Key& b) const {
    // Any named key sorts before any numbered one.
    if (a.Named != b.Named) return a.Named;
    if (!a.Named) return a.Id < b.Id;
    const auto folded_less = [](char16_t x, char16_t y) { return Fold(x) < Fold(y); };
    if (std::lexicographical_compare(a.Name.begin(), a.Name.end(), b.Name.begin(), b.Name.end(), folded_less))
      return true;
    if (std::lexicographical_compare(b.Name.begin(), b.Name.end(), a.Name.begin(), a.Name.end(), folded_less))
      return false;
    // The tie-break keeps "ABC" and "abc" as distinct map keys: "ABC" comes first because 0x41 <
    // 0x61.
    return a.Name < b.Name;
  }
};

// One data entry with its full path; Data is a copy of the bytes.
struct Leaf {
  Key Type;
  Key Name;
  Key Language;
  std::string Data;
};

// Walks the tree from its root directory at offset 0. Directory and string offsets are relative to
// the tree, while data entries hold image RVAs.
class TreeParser {
 public:
  // `tree` runs from the resource RVA to the end of its section's data.
  TreeParser(const PeImage& image, std::string_view tree) : image_(image), tree_(tree, kDamagedTree) {}

  // Moves the leaves out, so one parser serves one Parse call.
  std::vector<Leaf> Parse() {
    Walk(0, 0);
    return std::move(leaves_);
  }

 private:
  // Levels 0..2: type, name, language; the language level's entries lead to
  // data entries, the others to directories.
  void Walk(int level, uint32_t at) {
    // Named entries plus id entries, from the directory header's fields at 12 and 14.
    const size_t count = size_t(tree_.U16(uint64_t(at) + 12)) + tree_.U16(uint64_t(at) + 14);
    // A running total over every directory visited, so a loop of directories fails once it passes
    // the limit.
    entries_ += count;
    if (entries_ > kMaxTreeEntries) tree_.Fail();
    // Checks all entries of the directory at once before any is read.
    tree_.Need(uint64_t(at) + 16, count * 8);
    for (size_t index = 0; index < count; ++index) {
      const uint64_t entry = uint64_t(at) + 16 + index * 8;
      // Each level's key is overwritten per entry, so when a leaf is added path_ holds exactly the
      // three keys on its way down.
      path_[level] = ReadKey(tree_.U32(entry));
      const uint32_t target = tree_.U32(entry + 4);
      const bool is_directory = (target & kSubdirectoryBit) != 0;
      // The type and name levels must lead to directories and the language level to data. This
      // also caps the recursion at three levels even when directories point at each other.
      if (is_directory != (level < 2)) tree_.Fail();
      if (is_directory) {
        Walk(level + 1, target & ~kSubdirectoryBit);
      } else {
        AddLeaf(target);
      }
    }
  }

  // With the high bit set, the rest is a tree offset of a 16-bit unit count followed by that many
  // UTF-16 units; otherwise the field is the number itself.
  Key ReadKey(uint32_t field) const {
    if (!(field & kSubdirectoryBit)) return Key::Number(field);
    const uint32_t at = field & ~kSubdirectoryBit;
    // A count of 3 means 6 bytes of units after the 2-byte count.
    const size_t length = tree_.U16(at);
    const std::string_view units = tree_.Slice(uint64_t(at) + 2, length * 2);
    std::u16string name(length, u'\0');
    for (size_t index = 0; index < length; ++index) name[index] = char16_t(Get16(units, index * 2));
    return Key::Text(std::move(name));
  }

  // A data entry holds an image RVA and a size, resolved through the sections rather than the
  // tree.
  void AddLeaf(uint32_t data_entry) {
    const uint32_t rva = tree_.U32(data_entry);
    const uint32_t size = tree_.U32(uint64_t(data_entry) + 4);
    // The same bytes named again and again would multiply the memory taken.
    data_bytes_ += size;
    // The data of all leaves together may not exceed the file's size.
    if (data_bytes_ > image_.Bytes.size()) tree_.Fail();
    const std::optional<std::string_view> data = image_.At(rva, size);
    if (!data) tree_.Fail();
    // The data is copied so leaves can outlive the program bytes.
    leaves_.push_back(Leaf{path_[0], path_[1], path_[2], std::string(*data)});
  }

  const PeImage& image_;
  Reader tree_;
  Key path_[3];
  size_t entries_ = 0;
  uint64_t data_bytes_ = 0;
  std::vector<Leaf> leaves_;
};

std::vector<Leaf> ParseResources(const PeImage& image) {
  const uint32_t rva = image.Directory(kResourceDirectory).first;
  // No resource directory means no leaves, not an error.
  if (rva == 0) return {};
  const std::optional<std::string_view> tree = image.From(rva);
  // A resource RVA that lies in no section is damage.
  if (!tree) throw BuildError(kDamagedTree);
  return TreeParser(image, *tree).Parse();
}

// A 16-byte directory header plus 8 bytes per entry.
size_t DirectorySize(size_t entries) { return 16 + 8 * entries; }

// The tree in the layout the platform reads: every directory (breadth first),
// the names, the data entries, then the data, 8-byte aligned; `rva` is where
// the tree will lie in the image.
std::string WriteTree(const std::vector<Leaf>& leaves, uint32_t rva) {
  using Languages = std::map<Key, const std::string*, KeyOrder>;
  using Names = std::map<Key, Languages, KeyOrder>;
  // Each level is sorted by KeyOrder; for a repeated type, name and language, emplace keeps the
  // first leaf's data.
  std::map<Key, Names, KeyOrder> types;
  for (const Leaf& leaf : leaves) types[leaf.Type][leaf.Name].emplace(leaf.Language, &leaf.Data);

  // Starts with the root; the loop adds one directory per type and one per name.
  size_t directories_size = DirectorySize(types.size());
  size_t strings_size = 0;
  size_t leaf_count = 0;
  const auto count_string = [&](const Key& key) {
    if (key.Named) strings_size += 2 + 2 * key.Name.size();
  };
  for (const auto& [type, names] : types) {
    count_string(type);
    directories_size += DirectorySize(names.size());
    for (const auto& [name, languages] : names) {
      count_string(name);
      directories_size += DirectorySize(languages.size());
      for (const auto& entry : languages) {
        count_string(entry.first);
        ++leaf_count;
      }
    }
  }
  // Example: one numbered type, name and language gives 3 * 24 = 72 bytes of directories, no
  // strings, data entries at 72 and data at 72 + 16 = 88.
  const size_t entries_at = Align(directories_size + strings_size, 8);
  uint64_t end = entries_at + 16 * leaf_count;
  for (const auto& [type, names] : types)
    for (const auto& [name, languages] : names)
      for (const auto& entry : languages) end = Align(end, 8) + entry.second->size();
  // Data entries store rva plus an offset in 32 bits, so the tree's end must stay within that
  // range.
  if (end > std::numeric_limits<uint32_t>::max() - uint64_t(rva)) throw BuildError("the resources are too large");

  // Zero-filled, so padding and the directory header fields not written below stay zero.
  std::string tree(end, '\0');
  // The root takes offset 0; the next directories follow it.
  size_t next_directory = DirectorySize(types.size());
  // Strings come after all directories, as counted above.
  size_t next_string = directories_size;
  size_t next_entry = entries_at;
  size_t next_data = entries_at + 16 * leaf_count;
  // `write_target` returns the entry's target field and may hand out space for the child.
  const auto write_directory = [&](size_t at, const auto& children, const auto& write_target) {
    // Named children come first in the sorted map, so the named count also splits the entries.
    const size_t named = std::count_if(children.begin(), children.end(), [](const auto& c) { return c.first.Named; });
    Put16(tree, at + 12, uint32_t(named));
    Put16(tree, at + 14, uint32_t(children.size() - named));
    size_t entry = at + 16;
    for (const auto& child : children) {
      const Key& key = child.first;
      if (key.Named) {
        // The length field holds 16 bits.
        if (key.Name.size() > 0xFFFF) throw BuildError("a resource name is too long");
        Put32(tree, entry, kSubdirectoryBit | uint32_t(next_string));
        Put16(tree, next_string, uint32_t(key.Name.size()));
        for (size_t index = 0; index < key.Name.size(); ++index)
          Put16(tree, next_string + 2 + 2 * index, key.Name[index]);
        next_string += 2 + 2 * key.Name.size();
      } else {
        Put32(tree, entry, key.Id);
      }
      Put32(tree, entry + 4, write_target(child.second));
      entry += 8;
    }
  };
  // Directories are placed in the order they are handed out, which is the
  // order of the writing below: all name directories, then all language ones.
  const auto hand_out = [&](size_t entries) {
    const size_t at = next_directory;
    next_directory += DirectorySize(entries);
    return at;
  };
  std::vector<size_t> name_directories;
  // The root is written first, handing out one name directory per type in sorted order.
  write_directory(0, types, [&](const Names& names) {
    name_directories.push_back(hand_out(names.size()));
    return kSubdirectoryBit | uint32_t(name_directories.back());
  });
  std::vector<size_t> language_directories;
  size_t type_index = 0;
  for (const auto& [type, names] : types) {
    // Name directories are filled in the same type order, each handing out its language
    // directories.
    write_directory(name_directories[type_index++], names, [&](const Languages& languages) {
      language_directories.push_back(hand_out(languages.size()));
      return kSubdirectoryBit | uint32_t(language_directories.back());
    });
  }
  size_t name_index = 0;
  for (const auto& [type, names] : types) {
    for (const auto& [name, languages] : names) {
      // Each language entry gets a 16-byte data entry holding the data's image RVA (rva plus its
      // offset) and its size.
      write_directory(language_directories[name_index++], languages, [&](const std::string* data) {
        next_data = Align(next_data, 8);
        Put32(tree, next_entry, rva + uint32_t(next_data));
        Put32(tree, next_entry + 4, uint32_t(data->size()));
        std::copy(data->begin(), data->end(), tree.begin() + next_data);
        next_data += data->size();
        const size_t entry = next_entry;
        next_entry += 16;
        return uint32_t(entry);
      });
    }
  }
  return tree;
}

// ---------------------------------------------------------------------------
// The icon

// The icon's images and their group directory (GRPICONDIR), the images
// numbered 1..n.
struct IconSet {
  // Views into the .ico bytes, which must outlive the set.
  std::vector<std::string_view> Images;
  // The ico's 6-byte header followed by one 14-byte entry per image.
  std::string Group;
};

IconSet ParseIco(std::string_view ico) {
  const Reader reader(ico, kNotIco);
  const uint16_t count = reader.U16(4);
  // Reserved must be 0, the type 1 (icon), and the count nonzero.
  if (reader.U16(0) != 0 || reader.U16(2) != 1 || count == 0) reader.Fail();
  IconSet icons;
  icons.Group.assign(ico.substr(0, 6));
  for (uint32_t index = 0; index < count; ++index) {
    // Ico directory entries are 16 bytes; the group keeps the first 12 and replaces the 4-byte
    // file offset with a 2-byte id.
    const uint64_t entry = 6 + uint64_t(index) * 16;
    std::string fields(reader.Slice(entry, 12));  // width .. bytes in resource
    const uint32_t size = reader.U32(entry + 8);
    const uint32_t offset = reader.U32(entry + 12);
    if (size == 0) reader.Fail();
    const std::string_view image = reader.Slice(offset, size);
    // Files that leave planes and colour depth zero: the platform picks an
    // image by them, so take them from the image's bitmap header.
    if ((Get16(fields, 4) == 0 || Get16(fields, 6) == 0) && image.size() >= 16 && Get32(image, 0) == 40) {
      Put16(fields, 4, Get16(image, 12));
      Put16(fields, 6, Get16(image, 14));
    }
    icons.Group += fields;
    // Image index + 1, matching the icon names StampIcon gives.
    Append16(icons.Group, index + 1);
    icons.Images.push_back(image);
  }
  return icons;
}

// The icon ids an existing group names (as far as it can be read).
std::set<uint32_t> GroupIconIds(std::string_view group) {
  std::set<uint32_t> ids;
  if (group.size() < 6) return ids;
  const size_t count = Get16(group, 4);
  for (size_t index = 0; index < count && Fits(group, 6 + index * 14, 14); ++index)
    ids.insert(Get16(group, 6 + index * 14 + 12));
  return ids;
}

void StampIcon(std::vector<Leaf>& leaves, std::string_view ico) {
  const IconSet icons = ParseIco(ico);
  std::set<uint32_t> replaced;
  // Every id named by every existing group is removed along with the groups.
  for (const Leaf& leaf : leaves)
    if (leaf.Type.Is(kGroupIconType)) replaced.merge(GroupIconIds(leaf.Data));
  // A stray icon of a new number would stand beside the new one.
  for (uint32_t id = 1; id <= icons.Images.size(); ++id) replaced.insert(id);
  // Removes every group and each numbered icon in `replaced`; named icons stay.
  std::erase_if(leaves, [&](const Leaf& leaf) {
    return leaf.Type.Is(kGroupIconType) ||
           (leaf.Type.Is(kIconType) && !leaf.Name.Named && replaced.count(leaf.Name.Id));
  });
  for (size_t index = 0; index < icons.Images.size(); ++index)
    leaves.push_back(Leaf{Key::Number(kIconType), Key::Number(uint32_t(index + 1)), Key::Number(kUsEnglish),
                          std::string(icons.Images[index])});
  // One group, numbered 1, naming the images 1..n.
  leaves.push_back(Leaf{Key::Number(kGroupIconType), Key::Number(1), Key::Number(kUsEnglish), icons.Group});
}

// ---------------------------------------------------------------------------
// The version resource

void AppendUtf16(std::string& bytes, std::u16string_view text) {
  for (const char16_t unit : text) Append16(bytes, unit);
}

// Pads with zeros to a multiple of 4.
void PadTo32Bits(std::string& bytes) { bytes.resize(Align(bytes.size(), 4), '\0'); }

// One block of the version resource: its lengths, type, NUL-terminated key,
// value and children, each part starting on a 32-bit boundary; the length
// leaves out padding after the last part.
std::string VersionBlock(std::u16string_view key, uint16_t type, std::string_view value, uint16_t value_length,
                         const std::vector<std::string>& children = {}) {
  // The first 6 bytes hold the length, value length and type, filled in at the end. Example: key
  // "Translation" with a 4-byte value gives 6 + 24 = 30, padded to 32, plus 4 = 36.
  std::string block(6, '\0');
  AppendUtf16(block, key);
  Append16(block, 0);
  PadTo32Bits(block);
  block += value;
  for (const std::string& child : children) {
    PadTo32Bits(block);
    block += child;
  }
  // The length field holds 16 bits.
  if (block.size() > 0xFFFF) throw BuildError("the version strings are too long");
  Put16(block, 0, uint32_t(block.size()));
  Put16(block, 2, value_length);
  Put16(block, 4, type);
  return block;
}

// The first up to four decimal numbers of the text: "2.1 beta" -> 2.1.0.0.
std::array<uint16_t, 4> VersionNumbers(std::string_view text) {
  // Numbers not found stay 0.
  std::array<uint16_t, 4> numbers{};
  size_t found = 0;
  // At most four numbers: "v3.10.7.2.9" gives 3.10.7.2.
  for (size_t at = 0; at < text.size() && found < numbers.size();) {
    if (text[at] < '0' || text[at] > '9') {
      ++at;
      continue;
    }
    uint32_t number = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
      number = std::min<uint32_t>(number * 10 + uint32_t(text[at] - '0'), 0xFFFF);
    numbers[found++] = uint16_t(number);
  }
  return numbers;
}

std::string VersionResource(const VersionStrings& strings) {
  const std::array<uint16_t, 4> file = VersionNumbers(strings.FileVersion);
  const std::array<uint16_t, 4> product = VersionNumbers(strings.ProductVersion);
  std::string fixed;
  // Thirteen 32-bit fields, 52 bytes: signature, structure version, then the file and product
  // versions as high and low words, so "2.1" gives 0x00020001 and 0.
  for (const uint32_t field :
       {0xFEEF04BDu, 0x00010000u, uint32_t(file[0]) << 16 | file[1], uint32_t(file[2]) << 16 | file[3],
        uint32_t(product[0]) << 16 | product[1], uint32_t(product[2]) << 16 | product[3],
        0x3Fu,        // flags mask
        0u,           // flags
        0x40004u,     // VOS_NT_WINDOWS32
        1u,           // VFT_APP
        0u, 0u, 0u})  // subtype, date
    Append32(fixed, field);

  std::vector<std::string> texts;
  // The order in which present strings are written.
  const std::pair<std::u16string_view, const std::string*> fields[] = {
      {u"ProductName", &strings.ProductName},         {u"CompanyName", &strings.CompanyName},
      {u"FileDescription", &strings.FileDescription}, {u"FileVersion", &strings.FileVersion},
      {u"ProductVersion", &strings.ProductVersion},   {u"LegalCopyright", &strings.LegalCopyright}};
  for (const auto& [key, text] : fields) {
    // An empty string gets no entry.
    if (text->empty()) continue;
    const std::u16string wide = zpk::Utf8ToUtf16(*text);
    std::string value;
    AppendUtf16(value, wide);
    Append16(value, 0);
    // The value length counts the terminating NUL and must fit in 16 bits.
    if (wide.size() >= 0xFFFF) throw BuildError("the version strings are too long");
    texts.push_back(VersionBlock(key, 1, value, uint16_t(wide.size() + 1)));  // length in characters
  }
  std::string translation;
  Append16(translation, kUsEnglish);
  Append16(translation, kUnicodeCodePage);
  // The table's key spells the language and code page in hex, matching the translation pair below.
  const std::string string_info =
      VersionBlock(u"StringFileInfo", 1, {}, 0, {VersionBlock(u"040904B0", 1, {}, 0, texts)});
  const std::string var_info =
      VersionBlock(u"VarFileInfo", 1, {}, 0, {VersionBlock(u"Translation", 0, translation, 4)});
  // The root carries the fixed info as its binary value.
  return VersionBlock(u"VS_VERSION_INFO", 0, fixed, uint16_t(fixed.size()), {string_info, var_info});
}

// A block read back; nothing when it does not fit where it is.
struct ReadBlock {
  // Value and Children are views into the bytes parsed.
  size_t Length = 0;
  std::u16string Key;
  std::string_view Value;
  std::string_view Children;
};

std::optional<ReadBlock> ParseVersionBlock(std::string_view bytes) {
  if (bytes.size() < 6) return std::nullopt;
  ReadBlock block;
  block.Length = Get16(bytes, 0);
  // The length must cover the 6-byte header and lie within the bytes; the block is then cut to it.
  if (block.Length < 6 || block.Length > bytes.size()) return std::nullopt;
  bytes = bytes.substr(0, block.Length);
  size_t at = 6;
  // The key runs to a NUL unit; no NUL inside the block means no block.
  for (;; at += 2) {
    if (at + 2 > bytes.size()) return std::nullopt;
    const char16_t unit = char16_t(Get16(bytes, at));
    if (unit == 0) break;
    block.Key += unit;
  }
  // The value starts at the next 32-bit boundary after the key's NUL, clamped to the block.
  const size_t value_at = std::min<size_t>(Align(at + 2, 4), bytes.size());
  // Text values count characters, binary ones bytes.
  const size_t value_size = Get16(bytes, 4) == 1 ? size_t(Get16(bytes, 2)) * 2 : Get16(bytes, 2);
  // A value longer than the block is clipped to it.
  block.Value = bytes.substr(value_at, std::min(value_size, bytes.size() - value_at));
  // Children follow the value, 32-bit aligned.
  block.Children = bytes.substr(std::min<size_t>(Align(value_at + block.Value.size(), 4), bytes.size()));
  return block;
}

template <typename Visit>
void ForEachChild(std::string_view children, const Visit& visit) {
  for (size_t at = 0; at < children.size();) {
    const std::optional<ReadBlock> child = ParseVersionBlock(children.substr(at));
    // Stops at the first child that cannot be read; the rest are skipped.
    if (!child) return;
    visit(*child);
    // Length is at least 6, so each step advances.
    at = Align(at + child->Length, 4);
  }
}

// The first version resource's root block.
std::optional<ReadBlock> VersionRoot(const std::vector<Leaf>& leaves, std::string& data) {
  for (const Leaf& leaf : leaves) {
    if (!leaf.Type.Is(kVersionType)) continue;
    // The root's views point into `data`, so the caller keeps `data` alive while it uses the
    // result.
    data = leaf.Data;
    std::optional<ReadBlock> root = ParseVersionBlock(data);
    if (root && root->Key == u"VS_VERSION_INFO") return root;
    // Only the first version leaf is looked at; if its root is not VS_VERSION_INFO there is no
    // result.
    return std::nullopt;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Stamping

bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

void CheckStampable(const PeImage& image) {
  // The alignments must be powers of two in the range checked, with the file alignment no greater
  // than the section alignment.
  if (!IsPowerOfTwo(image.FileAlignment) || image.FileAlignment < 512 || image.FileAlignment > 65536 ||
      !IsPowerOfTwo(image.SectionAlignment) || image.SectionAlignment < 4096 ||
      image.SectionAlignment < image.FileAlignment)
    NotAProgram("unusual section alignment");
  // The resource directory entry must exist in the array to be rewritten.
  if (image.DirectoryCount <= kResourceDirectory) NotAProgram("no resource directory entry");
  const auto [certificate_at, certificate_size] = image.Directory(kCertificateDirectory);
  // A certificate directory means the file is signed, and changing its bytes would break that.
  if (certificate_at != 0 || certificate_size != 0) throw BuildError("the program is signed; stamp it before signing");
  // The end of the headers and all section data in the file.
  uint64_t raw_end = image.SizeOfHeaders;
  for (const Section& section : image.Sections) {
    // Sections without raw data take no file space.
    if (section.SizeOfRawData == 0) continue;
    if (section.RawEnd() > image.Bytes.size()) NotAProgram("truncated section data");
    raw_end = std::max(raw_end, section.RawEnd());
  }
  if (raw_end > image.Bytes.size()) NotAProgram("truncated headers");
  // Zeros up to the file alignment are the linker's padding, not an overlay.
  const std::string_view after = image.Bytes.substr(raw_end);
  // Only zeros up to the next file-alignment boundary may follow: raw_end 0x1F00 with alignment
  // 0x200 allows 0x100 zero bytes, and an end of 0x2000 allows none.
  if (after.size() > Align(raw_end, image.FileAlignment) - raw_end ||
      after.find_first_not_of('\0') != std::string_view::npos)
    throw BuildError("the program carries data after its last section");
}

// The section an earlier stamping added: the last one, named so, holding the
// resource tree, after every other section in the image and the file.
bool IsStampSection(const PeImage& image, const Section& last) {
  // The resource directory must point at this section's start.
  if (last.Name != kStampSection || image.Directory(kResourceDirectory).first != last.VirtualAddress) return false;
  return std::all_of(image.Sections.begin(), image.Sections.end() - 1, [&](const Section& other) {
    return other.VirtualAddress < last.VirtualAddress && other.PointerToRawData <= last.PointerToRawData;
  });
}

// Non-empty, upper-case ASCII letters and digits only.
bool IsValidDataName(const std::string& name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

void ApplyStamp(std::vector<Leaf>& leaves, const ProgramStamp& stamp) {
  // All names are checked before anything changes, so a bad name leaves the leaves as they were.
  for (const auto& [name, bytes] : stamp.Data)
    if (!IsValidDataName(name))
      throw BuildError("the resource name \"" + name + "\" is not upper-case ASCII letters and digits");
  // An empty icon leaves existing icons as they are.
  if (!stamp.Icon.empty()) StampIcon(leaves, stamp.Icon);
  if (stamp.HasVersion) {
    // Every version leaf, of any name or language, gives way to one numbered 1.
    std::erase_if(leaves, [](const Leaf& leaf) { return leaf.Type.Is(kVersionType); });
    leaves.push_back(
        Leaf{Key::Number(kVersionType), Key::Number(1), Key::Number(kUsEnglish), VersionResource(stamp.Version)});
  }
  for (const auto& [name, bytes] : stamp.Data) {
    const std::u16string wide = zpk::Utf8ToUtf16(name);
    // A data leaf of the same name is replaced whatever its language.
    std::erase_if(leaves, [&](const Leaf& leaf) {
      return leaf.Type.Is(kRcDataType) && leaf.Name.Named && leaf.Name.Name == wide;
    });
    leaves.push_back(Leaf{Key::Number(kRcDataType), Key::Text(wide), Key::Number(0), bytes});
  }
}

// A numbered key exports an empty name and a named one the id 0; the language is cut to 16 bits.
ResourceLeaf Exported(const Leaf& leaf) {
  ResourceLeaf out;
  out.TypeId = leaf.Type.Id;
  out.TypeName = zpk::Utf16ToUtf8(leaf.Type.Name);
  out.NameId = leaf.Name.Id;
  out.Name = zpk::Utf16ToUtf8(leaf.Name.Name);
  out.Language = uint16_t(leaf.Language.Id);
  out.Data = leaf.Data;
  return out;
}

}  // namespace

std::string StampProgram(const std::string& program, const ProgramStamp& stamp) {
  const PeImage image = ParseImage(program);
  CheckStampable(image);
  std::vector<Leaf> leaves = ParseResources(image);
  ApplyStamp(leaves, stamp);

  // Every section is kept unless the last is an earlier stamping's.
  std::vector<Section> kept = image.Sections;
  std::optional<Section> restamped;
  if (!kept.empty() && IsStampSection(image, kept.back())) {
    restamped = kept.back();
    kept.pop_back();
  }
  // Both ends start at the headers' size so the new section never lands inside them.
  uint64_t virtual_end = image.SizeOfHeaders;
  uint64_t raw_end = image.SizeOfHeaders;
  // The lowest file offset of any section data; the new header must end before it.
  uint64_t first_raw = image.Bytes.size();
  for (const Section& section : kept) {
    virtual_end = std::max(virtual_end, section.VirtualEnd());
    if (section.SizeOfRawData == 0) continue;
    raw_end = std::max(raw_end, section.RawEnd());
    first_raw = std::min<uint64_t>(first_raw, section.PointerToRawData);
  }
  // The new header goes straight after the kept ones, which also reuses an earlier stamp section's
  // slot.
  const size_t header_at = image.SectionTableAt + kept.size() * kSectionHeaderSize;
  const uint64_t headers_end = header_at + kSectionHeaderSize;
  // The header must end within SizeOfHeaders and before section data; without an earlier stamping
  // its slot must hold only zeros.
  if (headers_end > image.SizeOfHeaders || headers_end > first_raw ||
      (!restamped && program.find_first_not_of('\0', header_at) < headers_end))
    throw BuildError("no room for another section header");

  // Example: virtual end 0x5123 with section alignment 0x1000 gives RVA 0x6000; raw end 0x3E00
  // with file alignment 0x200 stays 0x3E00.
  const uint64_t section_rva = Align(virtual_end, image.SectionAlignment);
  const uint64_t section_at = Align(raw_end, image.FileAlignment);
  if (section_rva > std::numeric_limits<uint32_t>::max() || section_at > std::numeric_limits<uint32_t>::max())
    NotAProgram("image too large");
  // The tree is built for this RVA because its data entries hold image addresses.
  const std::string tree = WriteTree(leaves, uint32_t(section_rva));
  // The file size is rounded to the file alignment; the image size is the section's end rounded to
  // the section alignment.
  const uint64_t raw_size = Align(tree.size(), image.FileAlignment);
  const uint64_t image_size = Align(section_rva + tree.size(), image.SectionAlignment);
  if (image_size > std::numeric_limits<uint32_t>::max() || section_at + raw_size > std::numeric_limits<uint32_t>::max())
    throw BuildError("the resources are too large");

  std::string out = program;
  out.resize(section_at, '\0');  // drops an earlier stamping's section, or pads to the file alignment
  out += tree;
  // Pads the tree to the raw size with zeros.
  out.resize(section_at + raw_size, '\0');

  // Clears the whole 40-byte header, including fields not set below.
  std::fill_n(out.begin() + header_at, kSectionHeaderSize, '\0');
  std::copy(kStampSection.begin(), kStampSection.end(), out.begin() + header_at);
  // The virtual size is the tree's unpadded size.
  Put32(out, header_at + 8, uint32_t(tree.size()));
  Put32(out, header_at + 12, uint32_t(section_rva));
  Put32(out, header_at + 16, uint32_t(raw_size));
  Put32(out, header_at + 20, uint32_t(section_at));
  Put32(out, header_at + 36, kStampSectionFlags);
  Put16(out, image.CoffAt + 2, uint32_t(kept.size() + 1));

  // Points the resource directory at the new tree.
  Put32(out, image.DirectoryAt(kResourceDirectory), uint32_t(section_rva));
  Put32(out, image.DirectoryAt(kResourceDirectory) + 4, uint32_t(tree.size()));
  Put32(out, image.SizeOfImageAt(), uint32_t(image_size));
  // The earlier stamp section's raw size is taken off so stamping again does not keep adding.
  const uint32_t initialized = Get32(out, image.SizeOfInitializedDataAt());
  Put32(out, image.SizeOfInitializedDataAt(),
        initialized - (restamped ? restamped->SizeOfRawData : 0) + uint32_t(raw_size));
  // Zeroed first because ImageChecksum needs the field to be zero.
  Put32(out, image.CheckSumAt(), 0);
  Put32(out, image.CheckSumAt(), ImageChecksum(out));
  return out;
}

// Goes without CheckStampable, so signed or unusual programs can still be read.
std::vector<ResourceLeaf> ReadResources(const std::string& program) {
  std::vector<ResourceLeaf> out;
  for (const Leaf& leaf : ParseResources(ParseImage(program))) out.push_back(Exported(leaf));
  return out;
}

std::map<std::string, std::string> ReadVersionStrings(const std::string& program) {
  std::map<std::string, std::string> strings;
  std::string data;
  const std::optional<ReadBlock> root = VersionRoot(ParseResources(ParseImage(program)), data);
  if (!root) return strings;
  // Only the first string table is read.
  bool table_read = false;
  ForEachChild(root->Children, [&](const ReadBlock& info) {
    if (info.Key != u"StringFileInfo") return;
    ForEachChild(info.Children, [&](const ReadBlock& table) {
      if (table_read) return;
      table_read = true;
      ForEachChild(table.Children, [&](const ReadBlock& text) {
        std::u16string value;
        // The value runs to its first NUL or to its end.
        for (size_t at = 0; at + 2 <= text.Value.size() && Get16(text.Value, at) != 0; at += 2)
          value += char16_t(Get16(text.Value, at));
        // A repeated key keeps the last value read.
        strings[zpk::Utf16ToUtf8(text.Key)] = zpk::Utf16ToUtf8(value);
      });
    });
  });
  return strings;
}

std::array<uint16_t, 4> ReadFixedFileVersion(const std::string& program) {
  std::string data;
  const std::optional<ReadBlock> root = VersionRoot(ParseResources(ParseImage(program)), data);
  // Zeros unless the root value holds at least the 52-byte fixed info with its signature.
  if (!root || root->Value.size() < 52 || Get32(root->Value, 0) != 0xFEEF04BD) return {};
  // File version high word pair at 8, low pair at 12.
  const uint32_t high = Get32(root->Value, 8);
  const uint32_t low = Get32(root->Value, 12);
  return {uint16_t(high >> 16), uint16_t(high), uint16_t(low >> 16), uint16_t(low)};
}

}  // namespace zpkbuild
