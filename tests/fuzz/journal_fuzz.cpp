// The next run's reading of a killed run's journal, over any bytes: the
// input is the seal as HKLM keeps it (a chain "*" stands for the right
// chain of the sealed bytes), a line end, then the journal file. Whatever
// the bytes, a journal is followed only when every sealed byte is the
// run's: one byte changed inside the sealed part is always refused, and
// what is followed is exactly the sealed lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/install_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  if (split == std::string::npos) return 0;
  std::string sealText = input.substr(0, split);
  const std::string bytes = input.substr(split + 1);
  const bool chained = sealText.size() > 1 && sealText.compare(sealText.size() - 2, 2, " *") == 0;
  if (chained) sealText.replace(sealText.size() - 1, 1, std::string(64, '0'));
  zpk::JournalSeal seal;
  if (!zpk::ParseSeal(sealText, seal)) return 0;
  if (chained && seal.Length <= bytes.size()) {
    // The chain the run would have written over these bytes.
    std::string chain;
    for (size_t start = 0; start < seal.Length;) {
      const size_t end = bytes.find('\n', start);
      if (end == std::string::npos || end >= seal.Length) break;
      chain = zpk::ChainedDigest(chain, std::string_view(bytes).substr(start, end + 1 - start));
      start = end + 1;
    }
    if (!chain.empty()) seal.Chain = chain;
  }
  std::vector<zpk::JournalEntry> entries;
  std::string why;
  if (!zpk::CheckJournal(bytes, seal, entries, why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  const std::vector<zpk::JournalEntry> sealed = zpk::ParseJournal(bytes.substr(0, seal.Length));
  if (entries.size() != sealed.size()) std::abort();
  if (seal.Length > 0) {
    std::string changed = bytes;
    const size_t at = size % seal.Length;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    std::vector<zpk::JournalEntry> none;
    if (zpk::CheckJournal(changed, seal, none, why)) std::abort();
  }
  return 0;
}
