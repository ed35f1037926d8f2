#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "nodelist/format/index_file.h"
#include "nodelist/format/record_file.h"
#include "nodelist/front_door_node.h"
#include "nodelist/index_page.h"
#include "nodelist/record_text.h"
#include "platform/byte_reader.h"

using nodelist::IndexPage;

namespace {

namespace node_entry = nodelist::format::node_entry;
namespace node_record = nodelist::format::node_record;
using nodelist::format::RecordRef;

// Read ahead in large pieces: a record file is read once, front to back.
constexpr std::size_t kChunkSize = std::size_t{256} * 1024;

// A forward-only view of a file: bytes at ascending offsets, each part read once.
class ForwardReader {
 public:
  explicit ForwardReader(FDNFile& file) : file_(file), buffer_(kChunkSize) {}

  // Up to length bytes at offset (fewer at the end of the file); empty when unreadable.
  std::string_view at(uint64_t offset, std::size_t length) {
    const bool inside = offset >= start_ && offset < start_ + size_;
    const bool whole = inside && offset + length <= start_ + size_;
    // At the end of the file a short piece is all there is.
    if (!whole && !(inside && atEnd_) && !fill(offset)) return {};
    if (offset < start_ || offset >= start_ + size_) return {};
    const std::size_t from = static_cast<std::size_t>(offset - start_);
    return std::string_view(buffer_.data() + from, std::min(length, size_ - from));
  }

 private:
  bool fill(uint64_t offset) {
    if (offset > INT32_MAX || !file_.seek(static_cast<int32_t>(offset), FDNFile::kFromStart)) {
      return false;
    }
    const int64_t got = file_.readUpTo(buffer_.data(), buffer_.size());
    if (got < 0) return false;
    start_ = offset;
    size_ = static_cast<std::size_t>(got);
    atEnd_ = size_ < buffer_.size();
    return true;
  }

  FDNFile& file_;
  std::vector<char> buffer_;
  uint64_t start_ = 0;
  std::size_t size_ = 0;
  bool atEnd_ = false;
};

// The text to find, folded once; the haystacks are folded through a table as they are read.
class Needle {
 public:
  explicit Needle(std::string_view text) {
    for (int c = 0; c < 256; ++c) fold_[c] = FrontDoorNode::upcaseChar(static_cast<uint8_t>(c));
    for (int c = 0; c < 256; ++c) lineFold_[c] = fold_[c == '_' ? ' ' : c];
    for (char c : text) text_.push_back(static_cast<char>(fold(c)));
    for (char c : text) lineText_.push_back(static_cast<char>(lineFold_[static_cast<uint8_t>(c)]));
    if (!lineText_.empty()) {
      for (int c = 0; c < 256; ++c) {
        if (lineFold_[c] == static_cast<uint8_t>(lineText_[0])) firstBytes_.push_back(c);
      }
    }
  }
  // Whether the text may be in one of the line's fields: the fields are pieces of the line
  // with '_' given as ' ', so a line that lacks the text with both taken alike has it in
  // none of them, and most lines need not be cut into fields at all.
  bool mayBeInLine(std::string_view line) const {
    if (lineText_.empty()) return true;
    if (line.size() < lineText_.size()) return false;
    const std::size_t last = line.size() - lineText_.size();
    auto matchesAt = [&](std::size_t i) {
      std::size_t k = 1;
      while (k < lineText_.size() &&
             lineFold_[static_cast<uint8_t>(line[i + k])] == static_cast<uint8_t>(lineText_[k]))
        ++k;
      return k == lineText_.size();
    };
    if (firstBytes_.size() <= 2) {
      // The usual case, a letter in its two cases: memchr finds the places to try.
      const char* const start = line.data();
      const char* const end = start + last + 1;
      const char* next[2] = {nullptr, nullptr};
      for (std::size_t b = 0; b < firstBytes_.size(); ++b)
        next[b] = static_cast<const char*>(std::memchr(start, firstBytes_[b], end - start));
      for (;;) {
        std::size_t b = 0;
        if (next[0] == nullptr || (next[1] != nullptr && next[1] < next[0])) b = 1;
        if (next[b] == nullptr) return false;
        if (matchesAt(static_cast<std::size_t>(next[b] - start))) return true;
        next[b] =
            static_cast<const char*>(std::memchr(next[b] + 1, firstBytes_[b], end - next[b] - 1));
      }
    }
    const auto first = static_cast<uint8_t>(lineText_[0]);
    for (std::size_t i = 0; i <= last; ++i) {
      if (lineFold_[static_cast<uint8_t>(line[i])] == first && matchesAt(i)) return true;
    }
    return false;
  }
  bool in(std::string_view hay) const {
    if (text_.empty()) return true;
    if (hay.size() < text_.size()) return false;
    const std::size_t last = hay.size() - text_.size();
    const uint8_t first = static_cast<uint8_t>(text_[0]);
    for (std::size_t i = 0; i <= last; ++i) {
      if (fold(hay[i]) != first) continue;
      std::size_t k = 1;
      while (k < text_.size() && fold(hay[i + k]) == static_cast<uint8_t>(text_[k])) ++k;
      if (k == text_.size()) return true;
    }
    return false;
  }

 private:
  uint8_t fold(char c) const { return fold_[static_cast<uint8_t>(c)]; }
  std::array<uint8_t, 256> fold_{};
  std::array<uint8_t, 256> lineFold_{};
  std::string text_;
  std::string lineText_;
  // Every byte that folds to the text's first one.
  std::vector<int> firstBytes_;
};

// Where the line ends: CR, LF or a zero byte, as the record reader cuts it.
std::size_t lineEnd(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n' || text[i] == '\0') return i;
  }
  return text.size();
}

// One field of a nodelist line as the record reader gives it, in a buffer of its own.
template <std::size_t Width>
struct LineField {
  LineField(std::string_view line, int number) { nodelist::copyLineField(line, number, text); }
  std::string_view view() const { return text.data(); }
  std::array<char, Width + 1> text;
};

}  // namespace

bool FrontDoorNode::collectIndexEntries(std::vector<IndexedRecord>& out) {
  if (!openForSearch(nodeIndexFile, perUseNodeIndex, fdn_error::kNodeIndexOpen)) return false;
  // A real tree names every page once; a damaged one that names a page twice, or deeper
  // than the cursors can follow, must not make the walk go on for ever.
  std::unordered_set<uint32_t> seen;
  bool ok = true;
  auto walk = [&](auto& self, uint32_t page, int depth) -> void {
    if (!ok) return;
    if (page == 0 || depth > FDNFind::kMaxDepth || !seen.insert(page).second) {
      ok = false;
      return;
    }
    NodePage work;
    IndexPage view(work, kNodeEntrySize);
    if (!readNodePage(work, page) || !view.valid()) {
      ok = false;
      return;
    }
    const bool leaf = view.leaf();
    for (int i = 0; i < view.count() && ok; ++i) {
      if (!leaf) self(self, view.childOf(i - 1), depth + 1);
      const auto entry = view.entry(static_cast<std::size_t>(i));
      out.push_back({AKA{platform::readBe16(entry, node_entry::kZone.offset),
                         platform::readBe16(entry, node_entry::kNet.offset),
                         platform::readBe16(entry, node_entry::kNode.offset),
                         platform::readBe16(entry, node_entry::kPoint.offset)},
                     platform::readLe32(entry, node_entry::kRecordRef.offset),
                     static_cast<int16_t>(platform::readS8(entry, node_entry::kStatus.offset)),
                     platform::readLe16(entry, node_entry::kHubNet.offset),
                     platform::readLe16(entry, node_entry::kHubNode.offset)});
    }
    if (!leaf && ok) self(self, view.childOf(view.count() - 1), depth + 1);
  };
  walk(walk, nodeRootPageNumber(), 1);
  closeAfterSearch(nodeIndexFile, perUseNodeIndex);
  if (!ok) setError(fdn_error::kBadNodePage);
  return ok;
}

int FrontDoorNode::findText(std::string_view text, std::vector<TextMatch>& matches) {
  matches.clear();
  if (isClosed()) {
    setError(fdn_error::kDatabaseClosed);
    return 1;
  }
  std::vector<IndexedRecord> entries;
  if (!collectIndexEntries(entries)) return 1;

  const Needle needle(text);
  // Only the hits are kept, with their place in the index: memory grows with what is found.
  std::vector<std::pair<std::size_t, TextMatch>> found;
  const auto& storages = nodelist::format::storage::kAll;
  for (std::size_t fileIndex = 0; fileIndex < storages.size(); ++fileIndex) {
    const uint8_t storage = storages[fileIndex];
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const RecordRef ref(entries[i].recordRef);
      if (!ref.none() && ref.storage() == storage) order.push_back(i);
    }
    if (order.empty()) continue;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return RecordRef(entries[a].recordRef).offset() < RecordRef(entries[b].recordRef).offset();
    });

    FDNFile& file = dataFiles[fileIndex];
    const bool onDemand = dataFileOnDemand[fileIndex] != 0;
    if (onDemand) openForUse(file);
    if (!file.isOpen) {
      // A file gone or replaced since the open has been noted as changed already.
      if (!file.changedSinceFirstOpen())
        setError(static_cast<uint16_t>(fdn_error::kNodelistUnavailable + fileIndex));
      continue;
    }
    ForwardReader reader(file);
    for (std::size_t i : order) {
      const uint32_t position = RecordRef(entries[i].recordRef).offset();
      // Texts are copied only for the entries that match.
      // line: the raw list's line the texts were cut from, for their whole texts; null for
      // a record that holds no more than the cut texts.
      auto keep = [&](std::string_view system, std::string_view location, std::string_view sysop,
                      std::string_view flags, const std::string_view* line) {
        if (!needle.in(system) && !needle.in(location) && !needle.in(sysop) && !needle.in(flags)) {
          return;
        }
        auto whole = [&](int number, std::string_view cut) {
          if (line == nullptr) return std::string(cut);
          const LineField<nodelist::format::text_line::kLimit> field(*line, number);
          return std::string(field.view());
        };
        const IndexedRecord& e = entries[i];
        found.emplace_back(
            i, TextMatch{e.address, e.recordRef, std::string(system), std::string(location),
                         std::string(sysop), whole(0, system), whole(1, location), whole(2, sysop),
                         e.entryStatus, e.hubNet, e.hubNode});
      };
      if (storage == kStorageNodeData) {
        const std::string_view bytes =
            reader.at(static_cast<uint64_t>(position) * kNodeRecordSize, kNodeRecordSize);
        if (bytes.size() < kNodeRecordSize) continue;
        std::array<uint8_t, kNodeRecordSize> record;
        std::memcpy(record.data(), bytes.data(), kNodeRecordSize);
        nodelist::unpackLengthText(record, node_record::kSystemName);
        nodelist::unpackLengthText(record, node_record::kLocation);
        nodelist::unpackLengthText(record, node_record::kSysop);
        auto textAt = [&record](const nodelist::format::Field& field) {
          return std::string_view(reinterpret_cast<const char*>(record.data() + field.offset));
        };
        keep(textAt(node_record::kSystemName), textAt(node_record::kLocation),
             textAt(node_record::kSysop),
             decodeFlags(platform::readLe32(record, node_record::kFlags.offset)), nullptr);
      } else {
        // The line must be the entry's, as for the record reader: another list copied over
        // the indexed one finds nothing rather than other nodes' texts.
        const std::size_t leadSize = std::min<std::size_t>(position, nodelist::kLineLeadSize);
        std::string_view line =
            reader.at(position - leadSize, leadSize + nodelist::format::text_line::kLimit);
        if (line.size() < leadSize ||
            !nodelist::leadNamesEntry(line.substr(0, leadSize), leadSize == position,
                                      entries[i].address)) {
          noteChangedFile(file);
          continue;
        }
        line.remove_prefix(leadSize);
        line = line.substr(0, lineEnd(line));
        if (!needle.mayBeInLine(line)) continue;
        const LineField<node_record::width(node_record::kSystemName)> system(line, 0);
        const LineField<node_record::width(node_record::kLocation)> location(line, 1);
        const LineField<node_record::width(node_record::kSysop)> sysop(line, 2);
        keep(system.view(), location.view(), sysop.view(), nodelist::lineFlags(line), &line);
      }
    }
    if (onDemand) file.close();
  }
  // In index order, as one pass over the entries would give them.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  matches.reserve(found.size());
  for (auto& [index, match] : found) matches.push_back(std::move(match));
  return matches.empty() ? 1 : 0;
}

void FrontDoorNode::placeOnMatch(FDNFind& cursor, const TextMatch& match) {
  cursor.kind = FDNFind::kKindAddress;
  cursor.zone = match.address.zone;
  cursor.net = match.address.net;
  cursor.node = match.address.node;
  cursor.point = match.address.point;
  cursor.recordRef = match.recordRef;
  cursor.entryStatus = match.entryStatus;
  cursor.hubNet = match.hubNet;
  cursor.hubNode = match.hubNode;
  // Without the stamp the cost lookup takes the cursor for one of an earlier open.
  stampCursor(cursor);
}
