#include "input_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

#include "diagnostics.h"
#include "nodediff.h"
#include "platform/ascii_case.h"
#include "platform/files/file_ops.h"
#include "platform/files/files.h"
#include "platform/prefault.h"
#include "zip_library.h"

namespace compile {
namespace {

namespace fs = std::filesystem;

// Enough for any list's first line.
constexpr std::size_t kStartBytes = 4096;
constexpr std::size_t kChunk = 1 << 16;

// Room for a list made before it is filled, its pages mapped in one call: the world list
// takes hundreds of page faults otherwise, which cost more than the read's copy.
constexpr std::size_t kMappedFrom = std::size_t{256} * 1024;
void reserveMapped(std::string& bytes, std::size_t size) {
  if (size < kMappedFrom) return;
  bytes.reserve(size);
  platform::prefaultForWrite(bytes.data(), bytes.capacity());
}

// Only ever called once openZip has loaded the library.
const ZipLibrary& zip() {
  std::string unused;
  return *zipLibrary(unused);
}

struct ArchiveFree {
  void operator()(archive* a) const { zip().readFree(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

bool startsWith(std::string_view bytes, std::string_view magic, std::size_t at = 0) {
  return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
}

std::string libraryError(archive* a) {
  const char* text = zip().errorString(a);
  constexpr std::size_t kShown = 160;
  return text ? compile::quoted(text, kShown) : "no reason given";
}

// The name a member is stored under, without its folders; it goes into every message about
// the member's lines, so control bytes are shown as "?".
std::string baseName(std::string_view stored) {
  auto slash = stored.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? stored : stored.substr(slash + 1));
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return name;
}

// NODELIST.nnn or NODEDIFF.nnn in any case.
bool namedLike(std::string_view name, std::string_view stem) {
  if (name.size() != stem.size() + 4 || !platform::equalNoCase(name.substr(0, stem.size()), stem) ||
      name[stem.size()] != '.') {
    return false;
  }
  return std::all_of(name.end() - 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Result<ArchivePtr> openZip(std::string_view bytes) {
  std::string problem;
  const ZipLibrary* library = zipLibrary(problem);
  if (library == nullptr) return Failure{problem};
  ArchivePtr a(library->readNew());
  if (!a) return Failure{"no memory to read it"};
  library->supportFormatZip(a.get());
  if (library->openMemory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return Failure{"damaged ZIP archive: " + libraryError(a.get())};
  }
  return a;
}

}  // namespace

Result<std::string> readPlainFile(const std::string& path, std::size_t limit) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    return Failure{"cannot read " + path + ": it is a folder"};
  }
  // A device or pipe may never end (/dev/zero); lists are files.
  auto status = fs::status(path, ec);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) {
    return Failure{"cannot read " + path + ": not a regular file"};
  }
  platform::FileOps& ops = platform::fileOps();
  int fd = -1;
  if (const int why = ops.openReadIn(platform::kWholePath, path, fd, true)) {
    // Missing and unreadable need different help.
    return Failure{"cannot open " + path + ": " + platform::errorText(why)};
  }
  // A read error must stop the compile: a list cut short would lose every entry after it
  // with exit 0.
  std::string bytes;
  // One byte more than the size, as the read takes it to see a file that grew.
  const auto size = fs::file_size(path, ec);
  if (!ec && size < limit) reserveMapped(bytes, static_cast<std::size_t>(size) + 1);
  const int why = ops.readUpTo(fd, bytes, limit);
  ops.close(fd);
  if (why != 0) return Failure{"cannot read " + path + ": " + platform::errorText(why)};
  return bytes;
}

namespace {

const char* wanted(InputKind kind) {
  switch (kind) {
    case InputKind::kNodelist:
      return "NODELIST";
    case InputKind::kNodediff:
      return "NODEDIFF";
    default:
      return nullptr;
  }
}

// The text of a file or of the archive it is; name is the member's for an archive.
Result<InputText> readContent(const std::string& path, InputKind kind, bool startOnly) {
  Result<std::string> read = readPlainFile(path, startOnly ? kStartBytes : std::string::npos);
  if (!read) return failureOf<InputText>(read);
  std::string bytes = std::move(read.value());
  InputText input;
  input.path = path;
  input.name = fs::path(path).filename().string();
  input.fromArchive = false;
  auto format = archiveFormatOf(bytes);
  if (!format) {
    input.bytes = std::move(bytes);
    return input;
  }
  if (*format != "ZIP") {
    return Failure{path + ": " + std::string(*format) +
                   " archives are not read, only ZIP: unpack it, or pack the list as ZIP"};
  }
  // The central directory is at the end: a start-only read needs the whole archive.
  if (startOnly) {
    read = readPlainFile(path);
    if (!read) return failureOf<InputText>(read);
    bytes = std::move(read.value());
  }
  Result<ArchiveMember> member = readArchiveMember(bytes, kind, startOnly);
  if (!member) return Failure{path + ": " + member.error()};
  input.bytes = std::move(member->bytes);
  input.name = member->name;
  input.fromArchive = true;
  return input;
}

struct Candidate {
  std::string path;
  std::string group;
  uint32_t date = 0;
  bool archive = false;
};

// A file of a folder that may hold a list: NODELIST.* as ever, or NAME.nnn and NAME.Xnn, the
// names networks give their weekly lists and the archives of them, or NAME.zip. Difference
// files are updates of a list, not one.
bool mayBeList(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string base = platform::asciiUpperCased(name.substr(0, dot));
  const std::string_view ext = name.substr(dot + 1);
  if (base == "NODELIST") return !ext.empty() && !platform::equalNoCase(ext, "FDX");
  if (base.size() >= 4 && base.compare(base.size() - 4, 4, "DIFF") == 0) return false;
  if (platform::equalNoCase(ext, "zip")) return true;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return ext.size() == 3 && std::isalnum(static_cast<unsigned char>(ext[0])) && digit(ext[1]) &&
         digit(ext[2]);
}

Result<std::vector<InputText>> newestInFolder(const std::string& folder) {
  // Lists left out because they could not be read, said before the outcome either way.
  std::vector<std::string> warnings;
  auto failure = [&warnings](std::string message) {
    Result<std::vector<InputText>> failed(Failure{std::move(message)});
    failed.warnings = warnings;
    return failed;
  };
  std::vector<Candidate> candidates;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return failure("cannot read the folder " + folder + ": " + ec.message());
  for (; it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!mayBeList(name) || !it->is_regular_file(ec)) continue;
    const Result<InputText> start = readContent(it->path().string(), InputKind::kNodelist, true);
    if (!start) {
      warnings.push_back(start.error() + "; left out of the choice of the newest list");
      continue;
    }
    if (looksLikeNodediff(start->bytes)) continue;
    std::string_view first = firstLine(start->bytes);
    auto date = dateOf(first);
    if (!date) continue;
    candidates.push_back(
        {it->path().string(), listGroupOf(start->name), *date, start->fromArchive});
  }
  if (ec) return failure("cannot read the folder " + folder + ": " + ec.message());
  if (candidates.empty()) {
    return failure(folder + " holds no list (NODELIST.*, NAME.nnn) whose first line names a date");
  }
  // NODELIST first, then by name; in a group the latest date, and of the same list the plain
  // file, which needs no inflating.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    const bool mainA = a.group == "NODELIST", mainB = b.group == "NODELIST";
    if (mainA != mainB) return mainA;
    if (a.group != b.group) return a.group < b.group;
    if (a.date != b.date) return a.date > b.date;
    if (a.archive != b.archive) return !a.archive;
    return a.path < b.path;
  });
  Result<std::vector<InputText>> lists(std::vector<InputText>{});
  lists.warnings = warnings;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i > 0 && candidates[i].group == candidates[i - 1].group) continue;
    Result<InputText> input = readContent(candidates[i].path, InputKind::kNodelist, false);
    if (!input) {
      Result<std::vector<InputText>> failed(Failure{input.error()});
      failed.warnings = warnings;
      return failed;
    }
    lists->push_back(std::move(input.value()));
  }
  return lists;
}

}  // namespace

std::optional<std::string_view> archiveFormatOf(std::string_view b) {
  if (startsWith(b, "PK\x03\x04") || startsWith(b, "PK\x05\x06") || startsWith(b, "PK\x07\x08")) {
    return "ZIP";
  }
  if (startsWith(b, "\x60\xEA")) return "ARJ";
  if (b.size() >= 7 && b[2] == '-' && b[3] == 'l' && (b[4] == 'h' || b[4] == 'z') && b[6] == '-') {
    return "LHA";
  }
  if (startsWith(b, "Rar!\x1A\x07")) return "RAR";
  if (startsWith(b, "7z\xBC\xAF\x27\x1C")) return "7-Zip";
  if (startsWith(b, "\x1F\x8B")) return "gzip";
  // ARC: a 0x1A mark, a method byte and a 13-byte name; a list never starts with 0x1A.
  if (b.size() >= 29 && b[0] == '\x1A' && b[1] >= 1 && b[1] <= 20) return "ARC";
  return std::nullopt;
}

Result<ArchiveMember> readArchiveMember(std::string_view bytes, InputKind kind, bool startOnly,
                                        std::size_t limit) {
  // First the names, then the one member: the archive is in memory, so two passes are cheap.
  Result<ArchivePtr> opened = openZip(bytes);
  if (!opened) return failureOf<ArchiveMember>(opened);
  ArchivePtr a = std::move(opened.value());
  std::vector<std::string> files, fitting;
  std::size_t fitIndex = 0, onlyIndex = 0, index = 0;
  archive_entry* entry = nullptr;
  int r;
  for (; (r = zip().nextHeader(a.get(), &entry)) == ARCHIVE_OK; ++index) {
    if (zip().entryFiletype(entry) != AE_IFREG) continue;
    const char* stored = zip().entryPathname(entry);
    std::string name = baseName(stored ? stored : "");
    files.push_back(name);
    onlyIndex = index;
    const char* stem = wanted(kind);
    if (stem && namedLike(name, stem)) {
      fitting.push_back(name);
      fitIndex = index;
    }
  }
  if (r != ARCHIVE_EOF) {
    return Failure{"damaged ZIP archive: " + libraryError(a.get())};
  }
  std::size_t target;
  if (fitting.size() == 1) {
    target = fitIndex;
  } else if (fitting.size() > 1) {
    return Failure{"holds " + std::to_string(fitting.size()) + " files named " + wanted(kind) +
                   ".nnn (" + compile::quoted(fitting[0]) + ", " + compile::quoted(fitting[1]) +
                   "...); unpack the one you mean"};
  } else if (files.size() == 1) {
    target = onlyIndex;
  } else {
    return Failure{files.empty()
                       ? std::string("holds no file")
                       : "holds " + std::to_string(files.size()) + " files and " +
                             (wanted(kind) ? std::string("none is named ") + wanted(kind) + ".nnn"
                                           : std::string("the list is not the only one")) +
                             "; unpack the one you mean"};
  }

  opened = openZip(bytes);
  if (!opened) return failureOf<ArchiveMember>(opened);
  a = std::move(opened.value());
  for (index = 0; index <= target; ++index) {
    if (zip().nextHeader(a.get(), &entry) != ARCHIVE_OK) {
      return Failure{"damaged ZIP archive: " + libraryError(a.get())};
    }
  }
  const char* stored = zip().entryPathname(entry);
  ArchiveMember member;
  member.name = baseName(stored ? stored : "");
  const std::string& memberName = member.name;
  if (!startOnly && zip().entrySizeIsSet(entry) &&
      static_cast<uint64_t>(zip().entrySize(entry)) > limit) {
    return Failure{compile::quoted(memberName) + " inflates beyond " + std::to_string(limit >> 20) +
                   " MB"};
  }
  std::string out;
  if (!startOnly && zip().entrySizeIsSet(entry)) {
    // A piece more: the read that finds the end asks for one, and must not move the list.
    out.reserve(static_cast<std::size_t>(zip().entrySize(entry)) + kChunk);
    reserveMapped(out, out.capacity());
  }
  std::size_t want = startOnly ? kStartBytes : limit;
  while (out.size() < want || !startOnly) {
    std::size_t have = out.size();
    out.resize(have + kChunk);
    la_ssize_t n = zip().readData(a.get(), out.data() + have, kChunk);
    if (n < 0) {
      return Failure{"damaged ZIP archive: " + compile::quoted(memberName) + ": " +
                     libraryError(a.get())};
    }
    out.resize(have + static_cast<std::size_t>(n));
    if (n == 0) break;
    if (!startOnly && out.size() > limit) {
      return Failure{compile::quoted(memberName) + " inflates beyond " +
                     std::to_string(limit >> 20) + " MB"};
    }
  }
  if (startOnly && out.size() > kStartBytes) out.resize(kStartBytes);
  member.bytes = std::move(out);
  return member;
}

Result<InputText> readInput(const std::string& path, InputKind kind) {
  return readContent(path, kind, false);
}

Result<std::vector<InputText>> readNodelists(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return newestInFolder(path);
  Result<InputText> one = readContent(path, InputKind::kNodelist, false);
  if (!one) return failureOf<std::vector<InputText>>(one);
  std::vector<InputText> lists;
  lists.push_back(std::move(one.value()));
  return lists;
}

std::string listGroupOf(std::string_view fileName) {
  const auto dot = fileName.rfind('.');
  return platform::asciiUpperCased(
      dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot));
}

}  // namespace compile
