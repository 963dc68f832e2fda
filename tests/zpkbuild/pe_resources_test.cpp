/*
 * Checks the builder's PE resource reader and stamper against a minimal executable built by hand,
 * in both PE32 and PE32+ form. MinimalProgram lays out headers, a .text section and a .rsrc
 * section whose tree LinkerTree writes byte by byte. The tests stamp that program with
 * StampProgram, giving it an icon, version strings and named data. They read the result back with
 * ReadResources, ReadVersionStrings and ReadFixedFileVersion, and compare it with decoders written
 * here: the Get/Put helpers, StrictVersionBlock and PlainChecksum. Further tests check the headers
 * after the new section is added, repeated and replacing stamps, one-line refusals of damaged
 * input, and bounds on every cut and changed tree byte; on Windows the platform's loader reads a
 * stamped real setup program.
 */
#include "zpkbuild/pe_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "common/unicode.h"
#include "zpkbuild/builder.h"

#if defined(_WIN32) && defined(ZPK_SETUP_EXE)
#define ZPK_STAMP_SETUP_TEST
#include <windows.h>
// windows.h first: imagehlp.h needs its types.
#include <imagehlp.h>

#include "common/files.h"
#include "common/wide.h"
#include "tests/support/temp_folder.h"
#endif

namespace zpkbuild {
namespace {

// ---------------------------------------------------------------------------
// The test's own little-endian bytes, kept apart from the code under test.

uint32_t Get16(const std::string& bytes, size_t at) { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; }
// Joins two 16-bit reads, low word first: the bytes 01 02 03 04 give 0x04030201.
uint32_t Get32(const std::string& bytes, size_t at) { return Get16(bytes, at) | Get16(bytes, at + 2) << 16; }
void Put16(std::string& bytes, size_t at, uint32_t value) {
  // char() keeps only the low byte, so bits above 16 in value are dropped rather than refused.
  bytes[at] = char(value);
  bytes[at + 1] = char(value >> 8);
}
void Put32(std::string& bytes, size_t at, uint32_t value) {
  // The mask keeps the low half within Put16's range; the high half is written two bytes further
  // on.
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}
std::string Le16(uint32_t value) {
  std::string bytes(2, '\0');
  Put16(bytes, 0, value);
  return bytes;
}
std::string Le32(uint32_t value) {
  std::string bytes(4, '\0');
  Put32(bytes, 0, value);
  return bytes;
}
// Rounds up to a multiple of alignment: AlignUp(0x1001, 0x1000) is 0x2000, and AlignUp(0x2000,
// 0x1000) stays 0x2000. The alignment must not be zero.
uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// ---------------------------------------------------------------------------
// A minimal program as a linker lays it out: headers (0x200), .text with a
// bare "ret" at RVA 0x1000 and file 0x200, .rsrc at RVA 0x2000 and file 0x400
// holding a resource tree written by hand: RCDATA "OLD" (neutral), RCDATA 5
// (0x0409) and a manifest (type 24, id 1, 0x0409).

constexpr uint32_t kPeAt = 0x40;
// The optional header follows the 4-byte "PE\0\0" signature and the 20-byte file header, hence the
// 24.
constexpr uint32_t kOptionalAt = kPeAt + 24;
constexpr uint32_t kResourceRva = 0x2000;
constexpr uint32_t kResourceFileAt = 0x400;
// Three file pieces of 0x200 bytes each: the headers, .text and .rsrc.
constexpr uint32_t kProgramSize = 0x600;
// Offsets inside the hand-written tree.
constexpr uint32_t kRootCounts = 12;
constexpr uint32_t kFirstRootEntry = 16;
constexpr uint32_t kNamedEntry = 48;
constexpr uint32_t kManifestDataEntry = 200;

const std::string kManifest =
    "<?xml version=\"1.0\"?><assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>";
const std::string kOldData = "old data";
const std::string kFiveData = "five";

std::string LinkerTree() {
  // A directory is a 16-byte header followed by 8-byte entries of name or id and target. A set
  // high bit on a target marks a subdirectory, and on a name marks the offset of a counted UTF-16
  // string. Directories sit at 0, 32, 64, 88, 112 and 136, the name at 160, the 16-byte data
  // entries at 168, 184 and 200, the leaf bytes at 216 and 224, and the manifest at 232.
  std::string tree(232, '\0');
  const auto directory = [&](uint32_t at, uint32_t named, uint32_t ids) {
    Put16(tree, at + 12, named);
    Put16(tree, at + 14, ids);
  };
  const auto entry = [&](uint32_t at, uint32_t name, uint32_t target) {
    Put32(tree, at, name);
    Put32(tree, at + 4, target);
  };
  // The root holds type 10 before type 24. The type-10 level puts its named "OLD" before id 5, as
  // the format orders names before ids.
  directory(0, 0, 2);
  entry(kFirstRootEntry, 10, 0x80000000 | 32);
  entry(24, 24, 0x80000000 | 64);
  directory(32, 1, 1);
  entry(kNamedEntry, 0x80000000 | 160, 0x80000000 | 88);
  entry(56, 5, 0x80000000 | 112);
  directory(64, 0, 1);
  entry(80, 1, 0x80000000 | 136);
  directory(88, 0, 1);
  entry(104, 0, 168);
  directory(112, 0, 1);
  entry(128, 0x0409, 184);
  directory(136, 0, 1);
  entry(152, 0x0409, kManifestDataEntry);
  Put16(tree, 160, 3);
  Put16(tree, 162, 'O');
  Put16(tree, 164, 'L');
  Put16(tree, 166, 'D');
  // A data entry holds an RVA and a size. Because the tree starts its section, each RVA is
  // kResourceRva plus the offset inside the tree.
  entry(168, kResourceRva + 216, uint32_t(kOldData.size()));
  entry(184, kResourceRva + 224, uint32_t(kFiveData.size()));
  entry(kManifestDataEntry, kResourceRva + 232, uint32_t(kManifest.size()));
  tree.replace(216, kOldData.size(), kOldData);
  tree.replace(224, kFiveData.size(), kFiveData);
  return tree + kManifest;
}

// Both sizes count 16 data directories. The PE32+ header is 16 bytes longer because of its wider
// 64-bit fields, which also moves the directories from 96 to 112.
uint32_t OptionalHeaderSize(bool pe32_plus) { return pe32_plus ? 240 : 224; }
uint32_t DirectoriesAt(bool pe32_plus) { return kOptionalAt + (pe32_plus ? 112 : 96); }
uint32_t SectionTableAt(bool pe32_plus) { return kOptionalAt + OptionalHeaderSize(pe32_plus); }

std::string MinimalProgram(bool pe32_plus) {
  // The 0x3C field gives the PE header's file offset. Offsets 4, 6, 20 and 22 of the file header
  // hold the machine, the section count, the optional header's size and the characteristics.
  std::string image(kProgramSize, '\0');
  image.replace(0, 2, "MZ");
  Put32(image, 0x3C, kPeAt);
  image.replace(kPeAt, 4, std::string("PE\0\0", 4));
  Put16(image, kPeAt + 4, pe32_plus ? 0x8664 : 0x014C);
  Put16(image, kPeAt + 6, 2);
  Put16(image, kPeAt + 20, OptionalHeaderSize(pe32_plus));
  Put16(image, kPeAt + 22, pe32_plus ? 0x0022 : 0x0102);
  // The optional header's magic is what tells PE32+ (0x20B) from PE32 (0x10B).
  Put16(image, kOptionalAt, pe32_plus ? 0x20B : 0x10B);
  Put32(image, kOptionalAt + 4, 0x200);    // size of code
  Put32(image, kOptionalAt + 8, 0x200);    // size of initialised data
  Put32(image, kOptionalAt + 16, 0x1000);  // entry point
  Put32(image, kOptionalAt + 20, 0x1000);  // base of code
  if (pe32_plus) {
    // In PE32+ the image base is eight bytes starting at 24, so a 1 in its upper half at 28 sets
    // bit 32. PE32 keeps base of data at 24 and a 4-byte image base at 28.
    Put32(image, kOptionalAt + 28, 0x1);  // image base 0x1'0000'0000
  } else {
    Put32(image, kOptionalAt + 24, 0x2000);    // base of data
    Put32(image, kOptionalAt + 28, 0x400000);  // image base
  }
  Put32(image, kOptionalAt + 32, 0x1000);  // section alignment
  Put32(image, kOptionalAt + 36, 0x200);   // file alignment
  Put16(image, kOptionalAt + 40, 6);       // operating system version
  Put16(image, kOptionalAt + 48, 6);       // subsystem version
  Put32(image, kOptionalAt + 56, 0x3000);  // size of image
  Put32(image, kOptionalAt + 60, 0x200);   // size of headers
  Put16(image, kOptionalAt + 68, 2);       // GUI
  // The directory count just before the array.
  Put32(image, DirectoriesAt(pe32_plus) - 4, 16);
  const std::string tree = LinkerTree();
  // The resource directory is the third 8-byte entry, so its RVA is at +16 and its size at +20.
  Put32(image, DirectoriesAt(pe32_plus) + 16, kResourceRva);
  Put32(image, DirectoriesAt(pe32_plus) + 20, uint32_t(tree.size()));
  const auto section = [&](int index, const char* name, uint32_t virtual_size, uint32_t rva, uint32_t file_at,
                           uint32_t flags) {
    // Section headers are 40 bytes each. The name is copied without its NUL, so unused name bytes
    // stay zero.
    const uint32_t at = SectionTableAt(pe32_plus) + 40 * index;
    image.replace(at, std::char_traits<char>::length(name), name);
    Put32(image, at + 8, virtual_size);
    Put32(image, at + 12, rva);
    // Every section takes one 0x200 file piece, so the tree plus the manifest must fit in 0x200
    // bytes.
    Put32(image, at + 16, 0x200);
    Put32(image, at + 20, file_at);
    Put32(image, at + 36, flags);
  };
  // A virtual size of 1 covers the single byte written at 0x200.
  section(0, ".text", 1, 0x1000, 0x200, 0x60000020);
  section(1, ".rsrc", uint32_t(tree.size()), kResourceRva, kResourceFileAt, 0x40000040);
  image[0x200] = char(0xC3);
  image.replace(kResourceFileAt, tree.size(), tree);
  return image;
}

// An .ico of `sizes.size()` 32-bit images (16x16, 32x32, ...), each filled
// with `shade` so that two icons differ.
struct Ico {
  // The whole .ico file: the directory followed by every image.
  std::string File;
  // Each image's bytes as MakeIco wrote them, in directory order; the tests compare stamped icons
  // with these.
  std::vector<std::string> Images;
};

Ico MakeIco(const std::vector<uint32_t>& sizes, char shade) {
  Ico ico;
  // A 6-byte header (reserved 0, type 1, count), then one 16-byte entry per image, so the first
  // image starts at 6 + 16n.
  std::string directory = Le16(0) + Le16(1) + Le16(uint32_t(sizes.size()));
  uint32_t offset = 6 + 16 * uint32_t(sizes.size());
  for (const uint32_t side : sizes) {
    // Each AND-mask row is padded to 32 bits. For side 16 a row is 4 bytes, and the image is 40 +
    // 1024 + 64 = 1128 bytes.
    const uint32_t mask_row = (side + 31) / 32 * 4;
    // A 40-byte bitmap header whose height is doubled to cover the colour pixels and the mask,
    // with one plane and 32 bits per pixel.
    std::string image = Le32(40) + Le32(side) + Le32(2 * side) + Le16(1) + Le16(32) + Le32(0) +
                        Le32(side * side * 4 + mask_row * side) + std::string(16, '\0');
    image += std::string(side * side * 4, shade) + std::string(mask_row * side, '\0');
    // char(side) fits only sides up to 255; the tests use 16, 32 and 48.
    directory += std::string(1, char(side)) + std::string(1, char(side)) + std::string(2, '\0') + Le16(1) + Le16(32) +
                 Le32(uint32_t(image.size())) + Le32(offset);
    offset += uint32_t(image.size());
    ico.Images.push_back(image);
  }
  ico.File = directory;
  for (const std::string& image : ico.Images) ico.File += image;
  return ico;
}

// The icon group that names the ico's images 1..n, as the platform's
// GRPICONDIR wants it.
std::string ExpectedGroup(const Ico& ico) {
  std::string group = ico.File.substr(0, 6);
  // Each 16-byte file entry keeps its first 12 bytes, and a 2-byte id replaces its 4-byte offset,
  // so group entries are 14 bytes.
  for (size_t index = 0; index < ico.Images.size(); ++index)
    group += ico.File.substr(6 + 16 * index, 12) + Le16(uint32_t(index + 1));
  return group;
}

// Fills every kind of stamp. FileDescription stays empty, so it must not appear on read-back, and
// some strings hold bytes beyond ASCII. The data names sort before and after the tree's own "OLD",
// and one payload carries a NUL and a 0xFF byte, so it is compared as bytes.
ProgramStamp FullStamp(const Ico& ico) {
  ProgramStamp stamp;
  stamp.Icon = ico.File;
  stamp.HasVersion = true;
  stamp.Version.ProductName = "Sample Äpp";
  stamp.Version.CompanyName = "Sample \xC2\xA9 Works";
  stamp.Version.FileVersion = "1.2.3";
  stamp.Version.ProductVersion = "2.1 beta";
  stamp.Version.LegalCopyright = "(c) 2024";
  stamp.Data = {{"ZPKPACKAGE", std::string("pack\0age\xFF", 9)}, {"ABC", "x"}};
  return stamp;
}

std::map<std::string, std::string> NonEmptyStrings(const VersionStrings& strings) {
  // The strings the tests expect a reader to find: each non-empty field under its version key.
  std::map<std::string, std::string> map{
      {"ProductName", strings.ProductName},         {"CompanyName", strings.CompanyName},
      {"FileDescription", strings.FileDescription}, {"FileVersion", strings.FileVersion},
      {"ProductVersion", strings.ProductVersion},   {"LegalCopyright", strings.LegalCopyright}};
  std::erase_if(map, [](const auto& item) { return item.second.empty(); });
  return map;
}

std::vector<ResourceLeaf> OfType(const std::vector<ResourceLeaf>& leaves, uint32_t type) {
  std::vector<ResourceLeaf> found;
  std::copy_if(leaves.begin(), leaves.end(), std::back_inserter(found),
               [&](const auto& l) { return l.TypeId == type; });
  return found;
}

// Looks only among type-10 leaves with a string name. The pointer is into leaves, so that vector
// must outlive it.
const ResourceLeaf* FindData(const std::vector<ResourceLeaf>& leaves, const std::string& name) {
  for (const ResourceLeaf& leaf : leaves)
    if (leaf.TypeId == 10 && leaf.Name == name) return &leaf;
  return nullptr;
}

// The three leaves LinkerTree wrote must read back unchanged. A named leaf carries NameId 0, and a
// numbered one carries an empty Name.
void ExpectLinkerLeavesKept(const std::vector<ResourceLeaf>& leaves) {
  const std::vector<ResourceLeaf> manifests = OfType(leaves, 24);
  ASSERT_EQ(manifests.size(), 1u);
  EXPECT_EQ(manifests[0].NameId, 1u);
  EXPECT_EQ(manifests[0].Language, 0x0409);
  EXPECT_EQ(manifests[0].Data, kManifest);
  const ResourceLeaf* old = FindData(leaves, "OLD");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->NameId, 0u);
  EXPECT_EQ(old->Language, 0);
  EXPECT_EQ(old->Data, kOldData);
  const std::vector<ResourceLeaf> data = OfType(leaves, 10);
  const auto five = std::find_if(data.begin(), data.end(), [](const ResourceLeaf& leaf) { return leaf.NameId == 5; });
  ASSERT_NE(five, data.end());
  EXPECT_EQ(five->Name, "");
  EXPECT_EQ(five->Language, 0x0409);
  EXPECT_EQ(five->Data, kFiveData);
}

// The version resource checked block by block against the format (a key
// with its NUL, the value on a 32-bit boundary, each child on one, and a
// length that ends where the last part ends); its strings in UTF-8.
struct VersionNode {
  // UTF-16 key read up to its NUL.
  std::u16string Key;
  // 1 for text and 0 for binary; it decides whether ValueLength counts 16-bit words or bytes.
  uint32_t Type = 0;
  uint32_t ValueLength = 0;
  std::string Value;
  // Blocks after the value, each starting on a 32-bit boundary.
  std::vector<VersionNode> Children;
};

// Reads the header of length, value length and type, then the NUL-terminated key, and aligns. It
// then reads the value and each child in turn, recursing. For the root, the 6 bytes plus the 16
// UTF-16 characters of "VS_VERSION_INFO" and its NUL come to 38, aligned to 40, where the fixed
// part begins.
VersionNode StrictVersionBlock(const std::string& bytes, size_t at) {
  VersionNode node;
  const size_t length = Get16(bytes, at);
  const size_t end = at + length;
  // A block shorter than its 6-byte header or running past the buffer cannot be walked; an empty
  // node keeps the parse bounded.
  if (length < 6 || end > bytes.size()) {
    ADD_FAILURE() << "a block of " << length << " bytes at " << at;
    return node;
  }
  node.ValueLength = Get16(bytes, at + 2);
  node.Type = Get16(bytes, at + 4);
  size_t cursor = at + 6;
  // The key loop stops at the block's end, so a key without a NUL cannot run beyond it.
  for (; cursor + 2 <= end && Get16(bytes, cursor) != 0; cursor += 2) node.Key += char16_t(Get16(bytes, cursor));
  cursor = AlignUp(uint32_t(cursor + 2), 4);
  const size_t value_size = node.Type == 1 ? node.ValueLength * 2 : node.ValueLength;
  EXPECT_LE(cursor + value_size, end);
  // std::min keeps substr's start inside the buffer after a value overran its block, which would
  // otherwise throw.
  node.Value = bytes.substr(std::min(cursor, end), value_size);
  cursor += value_size;
  while (cursor < end) {
    cursor = AlignUp(uint32_t(cursor), 4);
    node.Children.push_back(StrictVersionBlock(bytes, cursor));
    // A child shorter than a header would not move the cursor forward, so the loop stops there
    // instead of looping for ever.
    if (Get16(bytes, cursor) < 6) break;
    cursor += Get16(bytes, cursor);
  }
  EXPECT_EQ(cursor, end) << "the block's length";
  return node;
}

// Expects the root to span the whole resource, with a 52-byte fixed part and exactly two children.
// StringFileInfo must hold one table keyed 040904B0, and VarFileInfo must hold a Translation of
// 0x0409 and 0x04B0, the pair that table's key spells. It returns each string as UTF-8 by key.
std::map<std::string, std::string> StrictVersionStrings(const std::string& resource) {
  std::map<std::string, std::string> strings;
  EXPECT_EQ(Get16(resource, 0), resource.size());
  const VersionNode root = StrictVersionBlock(resource, 0);
  EXPECT_TRUE(root.Key == u"VS_VERSION_INFO");
  EXPECT_EQ(root.Type, 0u);
  EXPECT_EQ(root.ValueLength, 52u);
  if (root.Children.size() != 2) {
    ADD_FAILURE() << root.Children.size() << " children";
    return strings;
  }
  const VersionNode& string_info = root.Children[0];
  EXPECT_TRUE(string_info.Key == u"StringFileInfo");
  EXPECT_EQ(string_info.Type, 1u);
  EXPECT_EQ(string_info.ValueLength, 0u);
  EXPECT_EQ(string_info.Children.size(), 1u);
  for (const VersionNode& table : string_info.Children) {
    EXPECT_TRUE(table.Key == u"040904B0");
    EXPECT_EQ(table.Type, 1u);
    EXPECT_EQ(table.ValueLength, 0u);
    for (const VersionNode& text : table.Children) {
      EXPECT_EQ(text.Type, 1u);
      // The length counts the characters with the terminating NUL.
      EXPECT_EQ(text.Value.size(), text.ValueLength * 2);
      EXPECT_TRUE(text.Value.size() >= 2 && text.Value.ends_with(std::string(2, '\0')));
      std::u16string value;
      // Stopping two bytes short of the end leaves out the terminating NUL.
      for (size_t at = 0; at + 2 < text.Value.size(); at += 2) value += char16_t(Get16(text.Value, at));
      strings[zpk::Utf16ToUtf8(text.Key)] = zpk::Utf16ToUtf8(value);
    }
  }
  const VersionNode& var_info = root.Children[1];
  EXPECT_TRUE(var_info.Key == u"VarFileInfo");
  EXPECT_EQ(var_info.Type, 1u);
  EXPECT_EQ(var_info.ValueLength, 0u);
  EXPECT_EQ(var_info.Children.size(), 1u);
  if (!var_info.Children.empty()) {
    const VersionNode& translation = var_info.Children[0];
    EXPECT_TRUE(translation.Key == u"Translation");
    EXPECT_EQ(translation.Type, 0u);
    EXPECT_EQ(translation.ValueLength, 4u);
    EXPECT_EQ(translation.Value, Le16(0x0409) + Le16(0x04B0));
  }
  return strings;
}

// The plainest checksum: every 16-bit word (the checksum field as zero)
// added up, the carries folded in at the end, plus the length.
uint32_t PlainChecksum(std::string bytes, size_t checksum_at) {
  const size_t length = bytes.size();
  Put32(bytes, checksum_at, 0);
  if (length % 2) bytes += '\0';
  uint64_t total = 0;
  for (size_t at = 0; at < bytes.size(); at += 2) total += Get16(bytes, at);
  while (total > 0xFFFF) total = (total & 0xFFFF) + (total >> 16);
  return uint32_t(total) + uint32_t(length);
}

// Past the 24 bytes of signature and file header, the checksum sits 64 bytes into the optional
// header in both formats; for MinimalProgram that is 0x40 + 88 = 0x98.
uint32_t ChecksumAt(const std::string& image) { return Get32(image, 0x3C) + 24 + 64; }

// ---------------------------------------------------------------------------

TEST(PeResources, StampedResourcesReadBackBesideTheLinkersOnes) {
  for (const bool pe32_plus : {true, false}) {
    SCOPED_TRACE(pe32_plus ? "PE32+" : "PE32");
    const std::string program = MinimalProgram(pe32_plus);
    // Before any stamping the reader must already find the hand-written tree.
    ExpectLinkerLeavesKept(ReadResources(program));

    const Ico ico = MakeIco({16, 32}, '\x40');
    const ProgramStamp stamp = FullStamp(ico);
    const std::vector<ResourceLeaf> leaves = ReadResources(StampProgram(program, stamp));
    ExpectLinkerLeavesKept(leaves);

    const std::vector<ResourceLeaf> icons = OfType(leaves, 3);
    ASSERT_EQ(icons.size(), ico.Images.size());
    for (size_t index = 0; index < icons.size(); ++index) {
      // Icons take ids 1..n in the .ico's order, matching the ids ExpectedGroup writes into the
      // group.
      EXPECT_EQ(icons[index].NameId, index + 1);
      EXPECT_EQ(icons[index].Language, 0x0409);
      EXPECT_EQ(icons[index].Data, ico.Images[index]);
    }
    const std::vector<ResourceLeaf> groups = OfType(leaves, 14);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].NameId, 1u);
    EXPECT_EQ(groups[0].Data, ExpectedGroup(ico));

    for (const auto& [name, bytes] : stamp.Data) {
      const ResourceLeaf* data = FindData(leaves, name);
      ASSERT_NE(data, nullptr) << name;
      // Stamped data leaves are language 0, unlike the icons and the version.
      EXPECT_EQ(data->Language, 0);
      EXPECT_EQ(data->Data, bytes);
    }
    // The tree's order: types by number; names before numbers, names sorted.
    std::vector<std::tuple<uint32_t, std::string, uint32_t>> order;
    for (const ResourceLeaf& leaf : leaves) order.emplace_back(leaf.TypeId, leaf.Name, leaf.NameId);
    // The stamped names ABC and ZPKPACKAGE fall on either side of the tree's OLD, so the stamped
    // leaves must be merged into one sorted tree.
    const std::vector<std::tuple<uint32_t, std::string, uint32_t>> expected_order = {
        {3, "", 1},  {3, "", 2},  {10, "ABC", 0}, {10, "OLD", 0}, {10, "ZPKPACKAGE", 0},
        {10, "", 5}, {14, "", 1}, {16, "", 1},    {24, "", 1}};
    EXPECT_EQ(order, expected_order);

    const std::vector<ResourceLeaf> versions = OfType(leaves, 16);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].NameId, 1u);
    EXPECT_EQ(versions[0].Language, 0x0409);
    // A second stamping of the same input, read with the top-level readers rather than the leaf
    // bytes.
    const std::string stamped = StampProgram(program, stamp);
    EXPECT_EQ(StrictVersionStrings(versions[0].Data), NonEmptyStrings(stamp.Version));
    EXPECT_EQ(ReadVersionStrings(stamped), NonEmptyStrings(stamp.Version));
    EXPECT_EQ(ReadFixedFileVersion(stamped), (std::array<uint16_t, 4>{1, 2, 3, 0}));
    // The fixed part read where the format puts it: after the 6-byte header
    // and L"VS_VERSION_INFO" with its NUL, on a 32-bit boundary.
    const std::string& info = versions[0].Data;
    // The 40 bytes before the fixed part plus the 52 bytes of VS_FIXEDFILEINFO.
    ASSERT_GE(info.size(), 92u);
    EXPECT_EQ(Get16(info, 0), info.size());
    EXPECT_EQ(Get16(info, 2), 52u);
    // The fixed part's signature, then its structure version; file version words at 48 and 52,
    // product version at 56 and 60, file OS at 72 and file type at 76.
    EXPECT_EQ(Get32(info, 40), 0xFEEF04BDu);
    EXPECT_EQ(Get32(info, 44), 0x00010000u);
    EXPECT_EQ(Get32(info, 56), (2u << 16) | 1u);  // product version 2.1.0.0
    EXPECT_EQ(Get32(info, 60), 0u);
    EXPECT_EQ(Get32(info, 72), 0x40004u);
    EXPECT_EQ(Get32(info, 76), 1u);
  }
}

// The cases pin the rules. Numbers are taken in order past any other characters, missing ones are
// 0 and a fifth is ignored. A number above 65535 is held at 65535, as "70000" shows. The string
// itself is stamped unchanged.
TEST(PeResources, FixedVersionIsTheFirstFourNumbers) {
  const struct {
    const char* text;
    std::array<uint16_t, 4> version;
  } cases[] = {
      {"1.2.3", {1, 2, 3, 0}},
      {"2.1 beta", {2, 1, 0, 0}},
      {"", {0, 0, 0, 0}},
      {"release", {0, 0, 0, 0}},
      {"v7.8.9.10.11", {7, 8, 9, 10}},
      {"build 70000-3", {65535, 3, 0, 0}},
      {"10.0.19041.1", {10, 0, 19041, 1}},
  };
  const std::string program = MinimalProgram(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ProgramStamp stamp;
    stamp.HasVersion = true;
    stamp.Version.FileVersion = c.text;
    const std::string stamped = StampProgram(program, stamp);
    EXPECT_EQ(ReadFixedFileVersion(stamped), c.version);
    EXPECT_EQ(ReadVersionStrings(stamped), NonEmptyStrings(stamp.Version));
  }
}

TEST(PeResources, StampingIsReproducibleAndReplacesWhatItStampedBefore) {
  const std::string program = MinimalProgram(true);
  const ProgramStamp first = FullStamp(MakeIco({16, 32, 48}, '\x11'));
  // Equal output from equal input is what makes a package build reproducible.
  const std::string stamped = StampProgram(program, first);
  EXPECT_EQ(StampProgram(program, first), stamped);
  // The earlier stamping's section is replaced, not followed by another.
  EXPECT_EQ(StampProgram(stamped, first), stamped);

  // Nothing to stamp: the resources stay as they were.
  const std::vector<ResourceLeaf> unchanged = ReadResources(StampProgram(program, ProgramStamp()));
  ASSERT_EQ(unchanged.size(), 3u);
  ExpectLinkerLeavesKept(unchanged);

  const Ico smaller = MakeIco({32}, '\x22');
  ProgramStamp second;
  second.Icon = smaller.File;
  second.HasVersion = true;
  second.Version.ProductName = "Second";
  second.Version.FileVersion = "4.5";
  second.Data = {{"ZPKPACKAGE", "two"}};
  // Stamps over a stamped program with fewer icons, a new version and one data entry, to see what
  // the earlier stamp leaves behind.
  const std::string restamped = StampProgram(stamped, second);
  // The earlier stamped section is reused or replaced, so the count stays at three instead of
  // growing to four.
  EXPECT_EQ(Get16(restamped, kPeAt + 6), Get16(stamped, kPeAt + 6));  // section count

  const std::vector<ResourceLeaf> leaves = ReadResources(restamped);
  ExpectLinkerLeavesKept(leaves);
  // The icons the old group named are gone with it.
  const std::vector<ResourceLeaf> icons = OfType(leaves, 3);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].Data, smaller.Images[0]);
  const std::vector<ResourceLeaf> groups = OfType(leaves, 14);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].Data, ExpectedGroup(smaller));
  EXPECT_EQ(OfType(leaves, 16).size(), 1u);
  EXPECT_EQ(ReadVersionStrings(restamped), NonEmptyStrings(second.Version));
  EXPECT_EQ(StrictVersionStrings(OfType(leaves, 16).at(0).Data), NonEmptyStrings(second.Version));
  EXPECT_EQ(ReadFixedFileVersion(restamped), (std::array<uint16_t, 4>{4, 5, 0, 0}));
  const std::vector<ResourceLeaf> data = OfType(leaves, 10);
  ASSERT_EQ(data.size(), 4u);  // ABC, OLD and 5 kept, ZPKPACKAGE replaced
  ASSERT_NE(FindData(leaves, "ZPKPACKAGE"), nullptr);
  EXPECT_EQ(FindData(leaves, "ZPKPACKAGE")->Data, "two");
  ASSERT_NE(FindData(leaves, "ABC"), nullptr);
  EXPECT_EQ(FindData(leaves, "ABC")->Data, "x");
}

TEST(PeResources, HeadersStayConsistentAndTheChecksumIsRecomputed) {
  for (const bool pe32_plus : {true, false}) {
    SCOPED_TRACE(pe32_plus ? "PE32+" : "PE32");
    const std::string program = MinimalProgram(pe32_plus);
    const std::string stamped = StampProgram(program, FullStamp(MakeIco({16, 32}, '\x33')));

    const uint32_t section_alignment = Get32(stamped, kOptionalAt + 32);
    const uint32_t file_alignment = Get32(stamped, kOptionalAt + 36);
    // The linker's two sections plus the stamped one.
    ASSERT_EQ(Get16(stamped, kPeAt + 6), 3u);
    // The linker's sections and headers stay byte for byte; only the header
    // fields the new section changes differ.
    EXPECT_EQ(stamped.substr(0x200, program.size() - 0x200), program.substr(0x200));
    uint32_t previous_end = 0;
    // Each section's RVA must be the previous section's end rounded up to the section alignment,
    // with file offsets and sizes on file-alignment multiples.
    for (uint32_t index = 0; index < 3; ++index) {
      const uint32_t at = SectionTableAt(pe32_plus) + 40 * index;
      const uint32_t virtual_size = Get32(stamped, at + 8);
      const uint32_t rva = Get32(stamped, at + 12);
      EXPECT_EQ(rva % section_alignment, 0u) << index;
      EXPECT_EQ(Get32(stamped, at + 16) % file_alignment, 0u) << index;
      EXPECT_EQ(Get32(stamped, at + 20) % file_alignment, 0u) << index;
      if (index > 0) {
        EXPECT_EQ(rva, AlignUp(previous_end, section_alignment)) << index;
      }
      previous_end = rva + virtual_size;
    }
    // The third header, at index 2, which is where the stamped section goes.
    const uint32_t last = SectionTableAt(pe32_plus) + 80;
    EXPECT_EQ(stamped.substr(last, 8), std::string(".rsrc2\0\0", 8));
    EXPECT_EQ(Get32(stamped, last + 36), 0x40000040u);
    EXPECT_EQ(Get32(stamped, last + 20), program.size());
    // The file must end exactly where the new section's file data ends, with nothing after it.
    EXPECT_EQ(stamped.size(), Get32(stamped, last + 20) + Get32(stamped, last + 16));
    EXPECT_GE(Get32(stamped, last + 16), Get32(stamped, last + 8));
    // The resource directory now points at the new section, with its virtual size as the tree's
    // size.
    EXPECT_EQ(Get32(stamped, DirectoriesAt(pe32_plus) + 16), Get32(stamped, last + 12));
    EXPECT_EQ(Get32(stamped, DirectoriesAt(pe32_plus) + 20), Get32(stamped, last + 8));
    EXPECT_EQ(Get32(stamped, kOptionalAt + 56), AlignUp(previous_end, section_alignment));
    // Initialised data grows by the new section's file size; size of image is the last section's
    // end aligned up.
    EXPECT_EQ(Get32(stamped, kOptionalAt + 8), Get32(program, kOptionalAt + 8) + Get32(stamped, last + 16));
    EXPECT_EQ(Get32(stamped, ChecksumAt(stamped)), PlainChecksum(stamped, ChecksumAt(stamped)));
    // MinimalProgram leaves the checksum at zero, so a nonzero sum that matches shows it was
    // computed.
    EXPECT_NE(Get32(stamped, ChecksumAt(stamped)), 0u);
  }
}

// ---------------------------------------------------------------------------
// Damaged inputs: each refused with a BuildError of one line.

struct BadInput {
  // Describes the damage, for the trace.
  const char* what;
  // Changes the program, the .ico or the stamp in place before stamping.
  std::function<void(std::string& program, std::string& ico, ProgramStamp& stamp)> damage;
  const char* message_part;  // "" when any message will do
  bool read_refused;         // ReadResources refuses it too
};

// Returns the BuildError's message, or "" when the call throws nothing. An empty message becomes a
// placeholder so it still counts as a refusal. Any other exception type escapes and fails the
// test.
std::string RefusalOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const BuildError& error) {
    return error.Message().empty() ? "(empty message)" : error.Message();
  }
  return "";
}

TEST(PeResources, DamagedProgramsAndIconsAreRefused) {
  const bool plus = true;
  // The tree's file offset: adding a tree offset gives the byte to change in the program.
  const uint32_t tree = kResourceFileAt;
  // Just past the two linker section headers, where a third header would be written.
  const uint32_t table_end = SectionTableAt(plus) + 80;
  const BadInput cases[] = {
      {"empty", [](auto& p, auto&, auto&) { p.clear(); }, "", true},
      {"cut inside the DOS header", [](auto& p, auto&, auto&) { p.resize(0x30); }, "", true},
      {"no PE signature", [](auto& p, auto&, auto&) { p[kPeAt] = 'X'; }, "", true},
      {"PE header past the end", [](auto& p, auto&, auto&) { Put32(p, 0x3C, 0xFFFFFFF0); }, "", true},
      {"unknown optional header", [](auto& p, auto&, auto&) { Put16(p, kOptionalAt, 0x107); }, "", true},
      {"section table cut off", [&](auto& p, auto&, auto&) { p.resize(table_end - 20); }, "", true},
      {"section count beyond the file", [](auto& p, auto&, auto&) { Put16(p, kPeAt + 6, 0xFFFF); }, "", true},
      {"resource data past the end",
       [&](auto& p, auto&, auto&) { Put32(p, tree + kManifestDataEntry, kResourceRva + 0x100000); }, "", true},
      {"resource size past its section",
       [&](auto& p, auto&, auto&) { Put32(p, tree + kManifestDataEntry + 4, 0x7FFFFFFF); }, "", true},
      {"directory counts past the section", [&](auto& p, auto&, auto&) { Put16(p, tree + kRootCounts + 2, 0xFFFF); },
       "", true},
      {"subdirectory past the end", [&](auto& p, auto&, auto&) { Put32(p, tree + kFirstRootEntry + 4, 0xFFFFFFF0); },
       "", true},
      {"name string past the end", [&](auto& p, auto&, auto&) { Put32(p, tree + kNamedEntry, 0xFFFFFFFF); }, "", true},
      {"directory looping back to the root",
       [&](auto& p, auto&, auto&) { Put32(p, tree + kFirstRootEntry + 4, 0x80000000); }, "", true},
      {"resource directory outside every section",
       [](auto& p, auto&, auto&) { Put32(p, DirectoriesAt(plus) + 16, 0x90000); }, "", true},
      {"section data cut off", [](auto& p, auto&, auto&) { p.resize(kProgramSize - 0x10); }, "", false},
      {"data after the last section", [](auto& p, auto&, auto&) { p += "appended"; }, "after its last section", false},
      {"data in the last section's padding",
       [](auto& p, auto&, auto&) {
         // A .rsrc file size of 0x1F0 ends its data at 0x5F0, leaving 0x10 bytes before the end of
         // the file.
         Put32(p, SectionTableAt(plus) + 40 + 16, 0x1F0);
         // A nonzero byte in that tail is data rather than padding.
         p[kProgramSize - 4] = 'x';
       },
       "after its last section", false},
      {"signed",
       [](auto& p, auto&, auto&) {
         // Data directory entry 4, the certificate table, is pointed at 8 bytes appended to the
         // file.
         Put32(p, DirectoriesAt(plus) + 32, kProgramSize);
         Put32(p, DirectoriesAt(plus) + 36, 8);
         p += std::string(8, '\x5A');
       },
       "signed", false},
      {"no room for a section header", [&](auto& p, auto&, auto&) { Put32(p, kOptionalAt + 60, table_end + 20); },
       "no room", false},
      {"something stored where the header would go", [&](auto& p, auto&, auto&) { p[table_end + 4] = 'x'; }, "no room",
       false},
      {"odd file alignment", [](auto& p, auto&, auto&) { Put32(p, kOptionalAt + 36, 0x300); }, "", false},
      {"icon: too short", [](auto&, auto& i, auto&) { i = std::string("\0\0\1\0", 4); }, ".ico", false},
      {"icon: reserved field set", [](auto&, auto& i, auto&) { i[0] = 1; }, ".ico", false},
      {"icon: a cursor", [](auto&, auto& i, auto&) { i[2] = 2; }, ".ico", false},
      {"icon: no images", [](auto&, auto& i, auto&) { Put16(i, 4, 0); }, ".ico", false},
      {"icon: more entries than the file holds", [](auto&, auto& i, auto&) { Put16(i, 4, 0x4000); }, ".ico", false},
      {"icon: image past the end", [](auto&, auto& i, auto&) { Put32(i, 6 + 12, uint32_t(i.size())); }, ".ico", false},
      {"icon: image offset and size overflowing",
       [](auto&, auto& i, auto&) {
         // Offset 0x20 plus size 0xFFFFFFF0 wraps in 32 bits to 0x10, which an unchecked sum would
         // place inside the file.
         Put32(i, 6 + 8, 0x20);
         Put32(i, 6 + 12, 0xFFFFFFF0);
       },
       ".ico", false},
      {"icon: empty image", [](auto&, auto& i, auto&) { Put32(i, 6 + 8, 0); }, ".ico", false},
      {"data name in lower case", [](auto&, auto&, auto& s) { s.Data.emplace_back("zpk", "x"); }, "zpk", false},
  };
  const Ico good_ico = MakeIco({16}, '\x44');
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(bad.what);
    std::string program = MinimalProgram(plus);
    std::string ico = good_ico.File;
    ProgramStamp stamp;
    bad.damage(program, ico, stamp);
    // Set after the damage, so the icon cases reach StampProgram through stamp.Icon.
    stamp.Icon = ico;
    const std::string refusal = RefusalOf([&] { StampProgram(program, stamp); });
    EXPECT_NE(refusal, "");
    // The refusal must be one line, and must contain message_part; an empty part is found in every
    // message.
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(bad.message_part), std::string::npos) << refusal;
    // Only header and tree damage must stop ReadResources; the rest matters only to stamping.
    if (bad.read_refused) {
      EXPECT_NE(RefusalOf([&] { ReadResources(program); }), "");
    }
  }
  // Zeros up to the file alignment after a last section that ends short of
  // it are the linker's padding, not data after the section.
  std::string padded = MinimalProgram(plus);
  // The same 0x10-byte gap left as zeros: stamping accepts it and places the new section at 0x600,
  // after the padding, not at 0x5F0.
  Put32(padded, SectionTableAt(plus) + 40 + 16, 0x1F0);
  const std::string stamped = StampProgram(padded, FullStamp(good_ico));
  EXPECT_EQ(Get32(stamped, table_end + 20), kProgramSize);
}

TEST(PeResources, EveryTruncationAndTreeByteChangeIsHandled) {
  const std::string program = MinimalProgram(true);
  const ProgramStamp stamp = FullStamp(MakeIco({16}, '\x55'));
  // Cut anywhere, the program lacks part of a section: stamping refuses.
  for (size_t size = 0; size < program.size(); ++size) {
    const std::string cut = program.substr(0, size);
    EXPECT_NE(RefusalOf([&] { StampProgram(cut, stamp); }), "") << size;
    // The result is ignored; it must only return or throw a BuildError, without reading out of
    // bounds.
    RefusalOf([&] { ReadResources(cut); });  // refused or read, within bounds
  }
  // Any one byte of the tree changed: read and stamped within bounds, and a
  // tree that reads also stamps.
  const size_t tree_size = LinkerTree().size();
  // Each tree byte is set to three values in turn; the stamper must accept every changed tree the
  // reader accepts.
  for (size_t at = kResourceFileAt; at < kResourceFileAt + tree_size; ++at) {
    for (const char value : {'\xFF', '\x80', '\x01'}) {
      std::string changed = program;
      changed[at] = value;
      const bool readable = RefusalOf([&] { ReadResources(changed); }).empty();
      if (readable) {
        EXPECT_EQ(RefusalOf([&] { StampProgram(changed, stamp); }), "") << at;
      }
    }
  }
}

#if defined(ZPK_STAMP_SETUP_TEST)

// Looks a key up in the string table 040904B0. An absent key gives "(none)", which the
// FileDescription check relies on.
std::wstring VersionText(const std::vector<char>& block, const wchar_t* key) {
  void* value = nullptr;
  UINT size = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &size) || !value) return L"(none)";
  return static_cast<const wchar_t*>(value);
}

// Failures give placeholder text in place of bytes, so a failed EXPECT_EQ shows which step failed.
std::string ResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type) {
  HRSRC found = FindResourceW(module, name, type);
  if (!found) return "(not found)";
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return "(not loaded)";
  return std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

// The real setup program, stamped and then read by the platform itself.
TEST(PeResources, StampedSetupProgramIsReadByThePlatform) {
  const std::string setup = zpk::ReadWholeFile(ZPK_SETUP_EXE);
  // The linker's own checksum must match PlainChecksum, which tests the helper on a real file.
  EXPECT_EQ(Get32(setup, ChecksumAt(setup)), PlainChecksum(setup, ChecksumAt(setup)));  // the linker's sum
  const std::vector<ResourceLeaf> before = ReadResources(setup);
  const std::vector<ResourceLeaf> manifests = OfType(before, 24);
  ASSERT_EQ(manifests.size(), 1u);

  const Ico ico = MakeIco({16, 32}, '\x66');
  const ProgramStamp stamp = FullStamp(ico);
  const std::string stamped = StampProgram(setup, stamp);
  const std::vector<ResourceLeaf> after_manifests = OfType(ReadResources(stamped), 24);
  ASSERT_EQ(after_manifests.size(), 1u);
  // Stamping must carry the real program's manifest over unchanged.
  EXPECT_EQ(after_manifests[0].Data, manifests[0].Data);

  const zpk::testing::TempFolder temp;
  const std::string path = temp.Path("stamped.exe");
  zpk::WriteWholeFile(path, stamped);
  const std::wstring wide_path = zpk::Wide(path);

  DWORD header_sum = 0, computed_sum = 0;
  // The platform's recomputed sum must equal the one the stamper wrote into the header.
  ASSERT_EQ(MapFileAndCheckSumW(wide_path.c_str(), &header_sum, &computed_sum), DWORD(CHECKSUM_SUCCESS));
  EXPECT_EQ(header_sum, computed_sum);

  // The loader must accept the stamped headers when mapping the file as an image.
  HMODULE image = LoadLibraryExW(wide_path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  EXPECT_NE(image, nullptr) << GetLastError();
  if (image) FreeLibrary(image);

  HMODULE data = LoadLibraryExW(wide_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr) << GetLastError();
  EXPECT_EQ(ResourceBytes(data, L"ZPKPACKAGE", MAKEINTRESOURCEW(10)), stamp.Data[0].second);
  EXPECT_EQ(ResourceBytes(data, L"ABC", MAKEINTRESOURCEW(10)), stamp.Data[1].second);
  EXPECT_EQ(ResourceBytes(data, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)), manifests[0].Data);
  std::string group = ResourceBytes(data, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
  EXPECT_EQ(group, ExpectedGroup(ico));
  if (group == ExpectedGroup(ico)) {
    // The platform picks the 32x32 entry from the stamped group, and the id it returns must lead
    // to that image.
    const int id = LookupIconIdFromDirectoryEx(reinterpret_cast<BYTE*>(group.data()), TRUE, 32, 32, LR_DEFAULTCOLOR);
    ASSERT_EQ(id, 2);  // the 32x32 image
    std::string icon_bytes = ResourceBytes(data, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));
    EXPECT_EQ(icon_bytes, ico.Images[1]);
    HICON icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(icon_bytes.data()), DWORD(icon_bytes.size()), TRUE,
                                          0x00030000, 32, 32, LR_DEFAULTCOLOR);
    EXPECT_NE(icon, nullptr);
    if (icon) DestroyIcon(icon);
  }
  FreeLibrary(data);

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(wide_path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(wide_path.c_str(), 0, size, block.data()));
  EXPECT_EQ(VersionText(block, L"ProductName"), zpk::Wide(stamp.Version.ProductName));
  EXPECT_EQ(VersionText(block, L"CompanyName"), zpk::Wide(stamp.Version.CompanyName));
  EXPECT_EQ(VersionText(block, L"FileVersion"), zpk::Wide(stamp.Version.FileVersion));
  EXPECT_EQ(VersionText(block, L"LegalCopyright"), zpk::Wide(stamp.Version.LegalCopyright));
  EXPECT_EQ(VersionText(block, L"FileDescription"), L"(none)");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size));
  ASSERT_EQ(fixed_size, sizeof(VS_FIXEDFILEINFO));
  // "1.2.3" gives 1.2 in the high word and 3.0 in the low one, and "2.1 beta" gives product
  // version 2.1.
  EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 2u);
  EXPECT_EQ(fixed->dwFileVersionLS, 3u << 16);
  EXPECT_EQ(fixed->dwProductVersionMS, (2u << 16) | 1u);
  WORD* translation = nullptr;
  UINT translation_size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &translation_size));
  ASSERT_EQ(translation_size, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04B0);
}

#endif

}  // namespace
}  // namespace zpkbuild
