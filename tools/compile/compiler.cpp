#include "compiler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "address_map.h"
#include "btree_shape.h"
#include "byte_buffer.h"
#include "compile_options.h"
#include "diagnostics.h"
#include "freeze.h"
#include "history.h"
#include "history_lists.h"
#include "index_file.h"
#include "input_file.h"
#include "list_parser.h"
#include "networks.h"
#include "node_data_file.h"
#include "nodediff.h"
#include "nodelist/format/index_file.h"
#include "nodelist/format/networks_file.h"
#include "nodelist/format/record_file.h"
#include "output_folder.h"
#include "phone_table.h"
#include "platform/ascii_case.h"
#include "platform/files/files.h"
#include "platform/interrupt_watch.h"
#include "platform/prefault.h"
#include "radix_sort.h"
#include "result.h"
#include "setup_file.h"
#include "startup/banner.h"
#include "user_key.h"

namespace compile {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitInput = 1;
constexpr int kExitOptions = 2;
// Ended by a signal: 128 + its number, as a shell reports it.
constexpr int kExitSignalBase = 128;

namespace format = nodelist::format;
using format::RecordRef;
constexpr uint8_t kStorageNodelist = format::storage::kNodelist;
constexpr uint8_t kStorageNodeData = format::storage::kNodeData;
constexpr uint8_t kStorageNetList = format::storage::kNetList;
constexpr uint8_t kStoragePointList = format::storage::kPointList;

// Below this size the compile is over before a progress line could help.
constexpr std::size_t kProgressThreshold = 1 << 20;

uint32_t recordRef(uint8_t storage, uint32_t offset) { return RecordRef(storage, offset).raw(); }

class Progress {
 public:
  // The line starts with the first tenth; messages about the list's lines end it first, and
  // it starts again after them.
  Progress(std::ostream& out, Diagnostics& diagnostics, bool enabled, const std::string& name,
           std::size_t total)
      : out_(out),
        diagnostics_(diagnostics),
        enabled_(enabled && total >= kProgressThreshold),
        name_(name),
        total_(total) {
    // A disabled bar installs no hook, and the threshold in enabled_ also keeps total_ above zero
    // for the division in update().
    if (!enabled_) return;
    diagnostics_.setBeforeMessage([this] {
      if (!lineOpen_) return;
      out_ << '\n' << std::flush;
      lineOpen_ = false;
    });
  }
  // Prints each tenth passed since the last call, so a big step skips none. With a total of
  // 2,000,000 and 500,000 done, tenth is 2 and a fresh bar prints 10% and 20%. Below the first
  // tenth nothing is printed and no line is opened.
  void update(std::size_t done) {
    if (!enabled_) return;
    int tenth = static_cast<int>(done * 10 / total_);
    while (shown_ < tenth && shown_ < 10) {
      // A message may have closed the line since the last tenth. Opening it again repeats the
      // name, while shown_ carries on from where it was.
      if (!lineOpen_) open();
      ++shown_;
      out_ << ' ' << shown_ * 10 << '%' << std::flush;
    }
  }
  // The hook goes first, since a later message would otherwise call into a destroyed object.
  ~Progress() {
    if (!enabled_) return;
    diagnostics_.setBeforeMessage(nullptr);
    if (lineOpen_) out_ << '\n';
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

 private:
  void open() {
    diagnostics_.passGate();
    out_ << "Reading " << name_ << ":" << std::flush;
    lineOpen_ = true;
  }

  std::ostream& out_;
  Diagnostics& diagnostics_;
  bool enabled_;
  std::string name_;
  std::size_t total_;
  int shown_ = 0;
  bool lineOpen_ = false;
};

// Plain data, 48 bytes: the sysop is named by where it lies (sysopOf), not copied, and
// its user key is made where its line is read.
struct IndexedNode {
  Address address;
  uint32_t ref = 0;
  uint16_t hubNet = 0, hubNode = 0;
  // In the stored text of the record's storage; for an FDNODE.FDA record its number.
  uint32_t sysopAt = 0;
  uint32_t source = 0;  // index into the compiler's source names
  int line = 0;
  uint8_t sysopLength = 0;
  int8_t status = kStatusNode;
  bool sysopAsIs = false;  // underscores stay (see ListEntry)
  UserSortKey user;        // of the sysop; high 0: no user entry
};

// The key as two big-endian numbers: they order as its bytes do, in two compares, and the
// entries stay small for the sort.
struct UserEntry {
  uint64_t high = 0, low = 0;
  uint32_t node = 0;  // index into the sorted nodes
};

// No network: a private or point list, or the nodes file.
constexpr std::size_t kNoNetwork = static_cast<std::size_t>(-1);

struct Network {
  std::string argument;  // as the command line names it
  std::string path;      // the file read
  std::string fileName;  // of the list (an archive's member), after --diff the updated one's
  std::string group;     // the base name in upper case
  std::string name, domain;
  std::string text;
  std::vector<uint16_t> zones;  // in the order met
};

struct ZoneClash {
  uint16_t zone;
  std::string keeps, skips;
  std::size_t skipped;
};

// A dialling prefix and the number of its record in PHONE.FDA, which is counted from 1.
struct PhoneIndexEntry {
  std::string key;
  uint32_t record;
};

class Compiler {
 public:
  Compiler(const CompileOptions& options, std::ostream& out, std::ostream& err,
           const CompilerHooks& hooks)
      : o_(options), out_(out), diagnostics_(err), hooks_(hooks) {}

  int run() {
    int code = kExitInput;
    try {
      code = runSteps();
    } catch (const CrcFailed&) {
      // said by settleCrcs, maybe while the stored list was still being written
      if (listWrite_.valid()) listWrite_.wait();
    }
    // The work folder, made while the main list was read, goes with a compile that stopped
    // before its swap.
    if (const Result<> gone = output_.discard(); !gone) diagnostics_.warning(gone.error());
    return code;
  }

 private:
  int runSteps() {
    if (!o_.extension.empty()) {
      if (const Result<> r = checkExtension(); !r) return failed(r, kExitOptions);
    }
    if (const Result<> r = checkSetupPath(); !r) return failed(r, kExitOptions);
    if (const Result<> r = readNetworks(); !r) return failed(r, kExitInput);
    if (const Result<> r = nameNetworks(); !r) return failed(r, kExitOptions);
    if (const Result<> r = applyDiffs(); !r) return failed(r, kExitInput);
    if (o_.extension.empty()) {
      if (const Result<> r = checkExtension(); !r) return failed(r, kExitOptions);
    }
    for (Result<> (Compiler::*step)() :
         {&Compiler::readLists, &Compiler::readNodeData, &Compiler::readPhoneTable}) {
      if (const Result<> r = (this->*step)(); !r) return failed(r, kExitInput);
    }
    if (stopped()) return interruptedExit();
    if (nodes_.empty()) {
      std::string lists;
      for (const std::string& list : o_.nodelists) lists += (lists.empty() ? "" : ", ") + list;
      diagnostics_.error("no entry of " + lists + " could be indexed");
      return kExitInput;
    }
    limitNodes();
    fillPointHubs();
    sortNodes();
    startUsers();
    buildPhoneIndex();
    if (const Result<> r = startHistory(); !r) return failed(r, kExitInput);
    if (stopped()) return interruptedExit();
    if (const Result<> r = writeDatabase(); !r) {
      const bool interrupted = stopped();
      const int code = interrupted ? kExitInput : failed(r, kExitInput);
      // After the error, what becomes of the unfinished folder.
      if (const Result<> gone = output_.discard(); !gone) diagnostics_.warning(gone.error());
      return interrupted ? interruptedExit() : code;
    }
    if (!o_.quiet) summary();
    if (!o_.quiet && o_.defaultFolder && !o_.setup &&
        !platform::fileSystem().findFile(target_.string(), "SETUP.FD")) {
      // Without FD the browser looks for SETUP.FD in this folder, and nothing else tells it
      // where the database is.
      diagnostics_.note(
          "tessary finds this database only with a SETUP.FD beside it: run again"
          " with --home Z:N/F, your own address");
    }
    return kExitOk;
  }

  static bool stopped() { return platform::InterruptWatch::signalSeen() != 0; }

  // The error that ended the compile, said once, here.
  int failed(const Result<>& result, int exitCode) {
    diagnostics_.error(result.error());
    return exitCode;
  }

  // Warnings of a step are said as it comes back, before anything it led to.
  template <class T>
  void warn(const Result<T>& result) {
    for (const std::string& warning : result.warnings) diagnostics_.warning(warning);
  }

  // Used when the swap has not taken place. The exit code for SIGINT, signal 2, is 130, and for
  // SIGTERM, signal 15, it is 143.
  int interruptedExit() {
    diagnostics_.error("interrupted; " + target_.string() + " is as it was");
    return kExitSignalBase + platform::InterruptWatch::signalSeen();
  }

  void pause(int milliseconds) const {
    if (hooks_.pause) {
      hooks_.pause(milliseconds);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
  }

  // The swap itself, with running browsers told to let go first.
  Result<> replaceDatabase(const FreezePlan& plan) {
    Freeze freeze;
    if (plan.needed) {
      Result<> begun = freeze.begin(plan);
      if (!begun) return begun;
      warn(begun);
      if (!o_.noWait) {
        // Stopped in the wait is seen by the caller, as at any other point.
        const Result<> waited = freeze.wait(
            o_.quiet ? nullptr : &out_, [this](int ms) { pause(ms); }, [] { return stopped(); });
        warn(waited);
      }
    }
    const Result<> committed = stopped() ? Result<>(Failure{"interrupted"}) : output_.commit();
    warn(committed);
    // Nobody can use the database, old or new, while our FDNC.NOW stays.
    const Result<> ended = freeze.end();
    warn(ended);
    if (!ended) {
      return Failure{committed ? "the new database is in place, but " + ended.error()
                               : committed.error() + "; and " + ended.error()};
    }
    if (!committed) return Failure{committed.error()};
    return {};
  }

  Result<> checkExtension() {
    std::string ext = o_.extension;
    bool fromInput = ext.empty();
    if (fromInput) {
      ext = std::filesystem::path(nodelistName_).extension().string();
      if (!ext.empty()) ext.erase(0, 1);
      if (ext.empty()) ext = "000";
    }
    bool ok = ext.size() <= 3 && !ext.empty();
    for (char& c : ext) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') ok = false;
      c = platform::asciiUpper(c);
    }
    if (ok && (ext == "FDX")) ok = false;
    if (!ok) {
      return Failure{fromInput ? "the extension of " + nodelistName_ +
                                     " cannot name NODELIST.<ext> (1 to 3 letters or digits,"
                                     " not FDX); give one with --extension"
                               : "--extension needs 1 to 3 letters or digits, not FDX"};
    }
    extension_ = ext;
    return {};
  }

  Result<> checkSetupPath() {
    target_ = normalisedTarget(o_.outputDir);
    if (!o_.setup) return {};
    std::string hostPath = target_.string();
    if (hostPath.empty() || hostPath.back() != '/') hostPath += '/';
    setupPaths_.database = o_.dosPath.empty() ? hostPath : o_.dosPath;
    // The folder browsers are told to let go in is the one they keep their busy files in:
    // outside the target, nothing of theirs has to cross the swap.
    const bool hostSemaphore = o_.dosSemaphore.empty() && !o_.semaphoreDir.empty();
    setupPaths_.semaphore = o_.dosSemaphore;
    if (hostSemaphore) {
      setupPaths_.semaphore = normalisedTarget(o_.semaphoreDir).string() + "/";
    }
    struct Named {
      const std::string& path;
      const char* what;
    };
    for (const Named& p :
         {Named{setupPaths_.database, o_.dosPath.empty() ? "-o" : "--dos-path"},
          Named{setupPaths_.semaphore, hostSemaphore ? "--semaphore" : "--dos-semaphore"}}) {
      if (p.path.size() > kSetupUsablePath) {
        // The data folder was not the user's choice, and the browser looks in no other one
        // by itself.
        const bool dataFolder = o_.defaultFolder && std::string_view(p.what) == "-o";
        const std::string remedy =
            dataFolder ? "give a shorter folder with -o DIR and start tessary with FD=DIR"
                       : "choose a shorter " + std::string(p.what) + " folder";
        return Failure{
            "SETUP.FD holds folder paths of at most 71 characters, file name"
            " included, which leaves " +
            std::to_string(kSetupUsablePath) + " for the folder; " + p.path + " has " +
            std::to_string(p.path.size()) + ": " + remedy};
      }
      if (p.path.find("$[") != std::string::npos) {
        return Failure{"the folder path " + p.path +
                       " holds \"$[\", which SETUP.FD readers expand as a macro"};
      }
    }
    return {};
  }

  // Nodes keep the returned index rather than a reference, since the vector may move its strings
  // when it grows. Indexes rise in the order of reading, which buildUsers() relies on.
  std::size_t addSource(const std::string& name) {
    sources_.push_back(name);
    return sources_.size() - 1;
  }

  std::string where(const IndexedNode& n) const {
    return sources_[n.source] + ":" + std::to_string(n.line);
  }

  // An entry of a list read from text, which starts at base in the stored file. Where its
  // address was read before, the warning goes to twice, to be said after the list's own.
  void addEntry(const ListEntry& e, std::string_view text, uint32_t base, std::size_t source,
                uint8_t storage, std::vector<std::pair<int, std::string>>& twice) {
    IndexedNode n;
    n.address = e.address;
    n.ref = recordRef(storage, e.offset);
    n.hubNet = e.hubNet;
    n.hubNode = e.hubNode;
    n.status = e.status;
    if (!e.sysop.empty()) {
      n.sysopAt = base + static_cast<uint32_t>(e.sysop.data() - text.data());
      n.sysopLength = static_cast<uint8_t>(e.sysop.size());
    }
    n.sysopAsIs = e.sysopAsIs;
    n.user = e.user;
    n.source = static_cast<uint32_t>(source);
    n.line = e.line;
    const auto [first, fresh] = byAddress_.tryEmplace(n.address.packed(), nodes_.size());
    if (!fresh && regionOfItsZone(nodes_[first], n)) {
      // Both are kept, the zone's first: the index holds the address twice.
      sameAddressTwice_ = true;
      nodes_.push_back(n);
      return;
    }
    if (!fresh) {
      twice.emplace_back(e.line, "address " + formatAddress(e.address) +
                                     " listed twice (first at " + where(nodes_[first]) +
                                     "); skipped");
      return;
    }
    nodes_.push_back(n);
  }

  // The sysop's bytes as the list holds them (see sysopAsIs), or as the nodes file gave it.
  std::string_view sysopOf(const IndexedNode& n) const {
    const std::string_view none;
    switch (RecordRef(n.ref).storage()) {
      case kStorageNodeData:
        return nodeRecords_[n.sysopAt].sysop;
      case kStorageNodelist:
        return std::string_view(networks_.front().text).substr(n.sysopAt, n.sysopLength);
      case kStorageNetList:
        return std::string_view(netListText_).substr(n.sysopAt, n.sysopLength);
      case kStoragePointList:
        return std::string_view(pointListText_).substr(n.sysopAt, n.sysopLength);
      default:
        return none;
    }
  }
  // As the record reader shows it.
  std::string shownSysopOf(const IndexedNode& n) const {
    const bool asIs = n.sysopAsIs || RecordRef(n.ref).storage() == kStorageNodeData;
    return shownField(sysopOf(n), asIs);
  }

  // Some networks number a Region like their zone (fsxNet's Region 21 in Zone 21): the RC's
  // line is an entry of its own, not the zone's listed again.
  static bool regionOfItsZone(const IndexedNode& first, const IndexedNode& second) {
    return first.status == kStatusZone && second.status == kStatusRegion &&
           first.source == second.source && second.address.point == 0 && second.address.node == 0;
  }

  // Fails when the list runs past what 24-bit record offsets address in stored: dropping
  // the entries beyond would lose them with exit 0, and warning of each floods the screen.
  Result<> parseInto(const std::string& path, std::string_view text, uint32_t base, uint8_t storage,
                     bool progress, const std::string& stored, std::size_t network,
                     const std::function<void()>& meanwhile = {}) {
    std::size_t source = addSource(std::filesystem::path(path).filename().string());
    // Lines of a world list run to some 85 bytes: room for as many entries spares regrowing
    // the nodes and the address table for most lists. Made while the list's parts are read.
    const auto ready = [&] {
      if (meanwhile) meanwhile();
      nodes_.reserve(nodes_.size() + text.size() / 48);
      // The pages the entries likely fill mapped now, while the parts are read, rather than
      // a fault at a time as the entries are taken; the spare room beyond is left unmapped.
      platform::prefaultForWrite(nodes_.data() + nodes_.size(),
                                 text.size() / 85 * sizeof(IndexedNode));
      byAddress_.reserve(byAddress_.size() + text.size() / 85);
    };
    ListSource ls{sources_[source], text, base, std::nullopt, storage == kStoragePointList, true};
    if (o_.home && storage != kStorageNodelist) ls.zone = o_.home->zone;
    Progress bar(out_, diagnostics_, progress && !o_.quiet, sources_[source], text.size());
    // Each entry goes straight into the nodes; what is said about them waits for the end of
    // the list: first the zones of other networks, then the addresses listed twice.
    std::map<uint16_t, std::size_t> otherZones;
    std::vector<std::pair<int, std::string>> twice;
    const auto take = [&](const ListEntry& e) {
      if (network == kNoNetwork || ownZone(e.address.zone, network, otherZones)) {
        addEntry(e, text, base, source, storage, twice);
      }
    };
    // Entries are taken a few behind the reading, so that the address table's slot of each
    // is fetched meanwhile: the table is much bigger than the cache.
    constexpr std::size_t kAhead = 8;
    std::array<ListEntry, kAhead> waiting;
    std::size_t given = 0, taken = 0;
    const ListEnd end = parseList(
        ls, diagnostics_,
        [&](const ListEntry& e) {
          byAddress_.prefetch(e.address.packed());
          if (given - taken == kAhead) take(waiting[taken++ % kAhead]);
          waiting[given++ % kAhead] = e;
        },
        [&](std::size_t done) { bar.update(done); }, ListSplit{}, ready);
    while (taken < given) take(waiting[taken++ % kAhead]);
    if (end.pastRecordOffsets != 0) {
      return Failure{sources_[source] + ":" + std::to_string(end.pastRecordOffsets) +
                     ": this entry and every one after it lie past the first 16 MiB (" +
                     std::to_string(kMaxRecordOffset + 1) + " bytes) of " + stored +
                     ", all that 24-bit record offsets address; nothing compiled, the database"
                     " is as it was"};
    }
    warnOfOtherZones(otherZones, network);
    for (const auto& [line, message] : twice) {
      diagnostics_.lineWarning(sources_[source], line, message);
    }
    return {};
  }

  // A zone belongs to the first network that lists it; a later one's entries there are
  // skipped, counted in skipped, and warned of by warnOfOtherZones, once a zone.
  bool ownZone(uint16_t zone, std::size_t network, std::map<uint16_t, std::size_t>& skipped) {
    int32_t& owner = zoneOwner_[zone];
    if (owner < 0) {
      owner = static_cast<int32_t>(network);
      networks_[network].zones.push_back(zone);
    }
    if (static_cast<std::size_t>(owner) == network) return true;
    ++skipped[zone];
    return false;
  }

  void warnOfOtherZones(const std::map<uint16_t, std::size_t>& skipped, std::size_t network) {
    for (const auto& [zone, count] : skipped) {
      const Network& keeps = networks_[static_cast<std::size_t>(zoneOwner_[zone])];
      const Network& later = networks_[network];
      clashes_.push_back({zone, keeps.name, later.name, count});
      diagnostics_.warning("zone " + std::to_string(zone) + " is " + keeps.name + "'s (" +
                           keeps.fileName + "), and " + later.fileName + " of " + later.name +
                           " lists it too: its " + std::to_string(count) + " entr" +
                           (count == 1 ? "y" : "ies") + " in zone " + std::to_string(zone) +
                           " skipped");
    }
  }

  // A private or point list as stored: its text up to an end-of-file mark, ending in a
  // line end so that the next list starts on a line of its own.
  static void appendList(std::string& stored, const std::string& text) {
    std::string_view t = text;
    auto eof = t.find('\x1A');
    // The text A, line end, B, end-of-file mark is stored as A and B, each with a line end. A mark
    // left in place would sit in the middle of the joined file. Text that is empty before the mark
    // adds nothing.
    if (eof != std::string_view::npos) t = t.substr(0, eof);
    stored.append(t);
    if (!t.empty() && t.back() != '\n') stored += "\r\n";
  }

  // A list whose first line names a CRC must have it: a download cut short or damaged on
  // the way would compile silently into a database that lacks nodes.
  Result<> checkCrc(const std::string& name, std::string_view text) {
    return crcVerdict(name, listCrc(text));
  }
  Result<> crcVerdict(const std::string& name, const std::optional<ListCrc>& crc) {
    if (!crc || crc->matches()) return {};
    const std::string found = name + ": the CRC of the text is " + std::to_string(crc->text) +
                              ", its first line says " + crc->named;
    if (o_.ignoreCrc) {
      diagnostics_.warning(found + ": compiled anyway (--ignore-crc)");
      return {};
    }
    return Failure{found + ": the file is damaged or cut; --ignore-crc compiles it anyway"};
  }

  // The CRC of a network's list is worked out while the list is read into the nodes; its
  // verdict is said before anything said after the list was read, as if it had come first
  // (Diagnostics keeps warnings back meanwhile), and a failure ends the compile there with
  // nothing else said (CrcFailed, caught in run).
  struct PendingCrc {
    std::string name;
    std::future<std::optional<ListCrc>> crc;
  };
  struct CrcFailed {};

  void startCrc(const std::string& name, const std::string& text) {
    // A thread costs more than the CRC of a small list, which is worked out when settled.
    constexpr std::size_t kOwnThreadBytes = std::size_t{256} << 10;
    const std::launch how = text.size() >= kOwnThreadBytes
                                ? std::launch::async | std::launch::deferred
                                : std::launch::deferred;
    pendingCrcs_.push_back({name, std::async(how, [&text] { return listCrc(text); })});
    diagnostics_.setGate([this] { settleCrcs(); });
  }

  void settleCrcs() {
    std::vector<PendingCrc> pending = std::move(pendingCrcs_);
    pendingCrcs_.clear();
    const std::string held = diagnostics_.takeHeld();
    for (PendingCrc& p : pending) {
      if (Result<> verdict = crcVerdict(p.name, p.crc.get()); !verdict) {
        failed(verdict, kExitInput);
        throw CrcFailed{};
      }
    }
    diagnostics_.writeHeld(held);
  }

  // Every list of the command line, a folder giving the newest of each network in it.
  Result<> readNetworks() {
    for (const std::string& argument : o_.nodelists) {
      Result<std::vector<InputText>> read = readNodelists(argument);
      warn(read);
      if (!read) return failureOf<void>(read);
      for (InputText& list : read.value()) {
        if (looksLikeNodediff(list.bytes)) {
          return Failure{list.path +
                         (list.fromArchive ? " (" + compile::quoted(list.name) + ")" : "") +
                         " is a difference file (NODEDIFF), not a nodelist: give it with --diff,"
                         " beside the list it updates"};
        }
        const bool again = std::any_of(networks_.begin(), networks_.end(),
                                       [&](const Network& n) { return n.path == list.path; });
        if (again) {
          diagnostics_.warning(list.path + " is named twice; read once");
          continue;
        }
        if (list.path != argument && !o_.quiet) {
          diagnostics_.passGate();
          out_ << "Newest list in " << argument << ": " << list.path << "\n";
        }
        Network n;
        n.argument = argument;
        n.path = list.path;
        n.fileName = list.name;
        n.group = listGroupOf(list.name);
        n.text = std::move(list.bytes);
        networks_.push_back(std::move(n));
        startCrc(list.name, networks_.back().text);
      }
    }
    nodelistName_ = networks_.front().fileName;
    return {};
  }

  // Names from --name, else from the first line, else the file's base name.
  Result<> nameNetworks() {
    for (const auto& [file, name] : o_.names) {
      bool used = false;
      for (Network& n : networks_) {
        if (file == n.argument || file == n.path || file == n.fileName ||
            platform::asciiUpperCased(file) == n.group) {
          n.name = name;
          used = true;
        }
      }
      if (!used)
        return Failure{"--name " + file + "=" + name + ": " + file + " is none of the lists"};
    }
    for (Network& n : networks_) {
      if (n.name.empty())
        n.name = networkNameOf(firstLine(n.text)).value_or(baseNameOf(n.fileName));
      n.name = printableName(n.name);
      n.domain = domainOf(n.name);
      if (n.domain.empty()) n.domain = domainOf(baseNameOf(n.fileName));
    }
    return {};
  }

  // Each difference file updates the list whose first line it starts with; one that fits
  // none is tried on the main list, which says why it does not fit.
  Result<> applyDiffs() {
    // A difference file replaces the text a CRC may still be worked out of.
    if (!o_.diffs.empty()) settleCrcs();
    for (const std::string& file : o_.diffs) {
      Result<InputText> readDiff = readInput(file, InputKind::kNodediff);
      warn(readDiff);
      if (!readDiff) return failureOf<void>(readDiff);
      const InputText& diff = readDiff.value();
      const std::string_view first = firstLine(diff.bytes);
      auto fits = std::find_if(networks_.begin(), networks_.end(),
                               [&](const Network& n) { return firstLine(n.text) == first; });
      Network& list = fits == networks_.end() ? networks_.front() : *fits;
      Result<std::string> updated = applyNodediff(list.text, diff.bytes);
      if (!updated) {
        return Failure{file + (diff.fromArchive ? " (" + compile::quoted(diff.name) + ")" : "") +
                       ": " + updated.error()};
      }
      list.text = std::move(updated.value());
      auto day = dayNumberOf(firstLine(list.text));
      const bool main = &list == &networks_.front();
      if (!day && (!main || o_.extension.empty())) {
        return Failure{file + ": the updated list's first line names no day number" +
                       (main ? "; give the extension with --extension" : "")};
      }
      list.fileName = (main ? std::string("NODELIST") : baseNameOf(list.fileName)) + "." +
                      day.value_or(o_.extension);
      if (main) nodelistName_ = list.fileName;
    }
    return {};
  }

  Result<> readLists() {
    for (std::size_t i = 0; i < networks_.size(); ++i) {
      Network& n = networks_[i];
      Result<> parsed;
      if (i == 0) {
        parsed = parseInto(n.fileName, n.text, 0, kStorageNodelist, true, "NODELIST." + extension_,
                           i, [this] { writeListEarly(); });
        listWritten();
      } else {
        const std::size_t base = netListText_.size();
        appendList(netListText_, n.text);
        auto base32 = static_cast<uint32_t>(std::min<std::size_t>(base, kMaxRecordOffset + 1));
        parsed = parseInto(n.fileName, std::string_view(netListText_).substr(base), base32,
                           kStorageNetList, false, "FDNET.PVT", i);
      }
      if (!parsed) return parsed;
    }
    settleCrcs();

    struct Kind {
      const std::vector<std::string>& files;
      std::string& stored;
      uint8_t storage;
      const char* storedName;
    };
    Kind kinds[] = {{o_.privateLists, netListText_, kStorageNetList, "FDNET.PVT"},
                    {o_.pointLists, pointListText_, kStoragePointList, "FDPOINT.PVT"}};
    for (Kind& k : kinds) {
      for (const std::string& file : k.files) {
        Result<InputText> read = readInput(file, InputKind::kList);
        warn(read);
        if (!read) return failureOf<void>(read);
        const InputText& input = read.value();
        const std::string& text = input.bytes;
        if (Result<> crc = checkCrc(input.name, text); !crc) return crc;
        std::size_t base = k.stored.size();
        appendList(k.stored, text);
        // Past 24 bits every line of this list is refused by the parser anyway.
        auto base32 = static_cast<uint32_t>(std::min<std::size_t>(base, kMaxRecordOffset + 1));
        if (Result<> parsed = parseInto(input.fromArchive ? input.name : file,
                                        std::string_view(k.stored).substr(base), base32, k.storage,
                                        false, k.storedName, kNoNetwork);
            !parsed) {
          return parsed;
        }
      }
    }
    return {};
  }

  // The stored list is most of the database's bytes: written while the list is read, it is
  // on the disk by the time the other files are synced. Said as it would be at its turn: the
  // work folder's warnings or failure, then the list's. Only where the target's folder is
  // there already, since a compile that fails before writing must not leave folders made.
  // The write goes on beside the taking in of the entries, which touches no file, and is
  // waited for (listWritten) before anything else is read or written: the file operations
  // keep their order.
  void writeListEarly() {
    constexpr std::size_t kEarlyBytes = std::size_t{1} << 20;
    const std::size_t from = hooks_.earlyListBytes != 0 ? hooks_.earlyListBytes : kEarlyBytes;
    const std::string& text = networks_.front().text;
    std::error_code ec;
    if (text.size() < from || !std::filesystem::is_directory(target_.parent_path(), ec)) return;
    earlyBegun_ = output_.begin(target_, extension_);
    if (!*earlyBegun_) return;
    const auto write = [this, &text] { return output_.write(storedListName(), text); };
    try {
      listWrite_ = std::async(std::launch::async, write);
    } catch (const std::system_error&) {
      earlyList_ = write();
    }
  }
  void listWritten() {
    if (listWrite_.valid()) earlyList_ = listWrite_.get();
  }
  std::string storedListName() const { return "NODELIST." + extension_; }

  std::size_t nodeRecordLimit() const {
    return hooks_.nodeRecordLimit != 0 ? hooks_.nodeRecordLimit : kMaxNodeRecords;
  }

  Result<> readNodeData() {
    if (o_.nodesFile.empty()) return {};
    const Result<std::string> read = readPlainFile(o_.nodesFile);
    if (!read) return failureOf<void>(read);
    const std::string& text = read.value();
    std::size_t source = addSource(std::filesystem::path(o_.nodesFile).filename().string());
    std::vector<NodeRecord> records;
    parseNodeDataFile(text, sources_[source], o_.layout, diagnostics_, records);
    std::unordered_map<uint64_t, int> seen;
    for (NodeRecord& r : records) {
      auto [first, fresh] = seen.try_emplace(r.address.packed(), r.line);
      if (!fresh) {
        diagnostics_.lineWarning(sources_[source], r.line,
                                 "address " + formatAddress(r.address) +
                                     " listed twice (first at " + sources_[source] + ":" +
                                     std::to_string(first->second) + "); skipped");
        continue;
      }
      if (nodeRecords_.size() >= nodeRecordLimit()) {
        return Failure{sources_[source] + ":" + std::to_string(r.line) +
                       ": FDNODE.FDA holds at most " + std::to_string(nodeRecordLimit()) +
                       " records (2 GiB of " + std::to_string(kNodeRecordSize) +
                       "-byte records, at most 2^24 record numbers); this one and every one"
                       " after it do not fit; nothing compiled, the database is as it was"};
      }
      uint32_t number = static_cast<uint32_t>(nodeRecords_.size());
      if (const std::optional<std::size_t> listed = byAddress_.find(r.address.packed())) {
        // Kept here instead of the list line: the index entry keeps its status and hub.
        IndexedNode& n = nodes_[*listed];
        n.ref = recordRef(kStorageNodeData, number);
        n.sysopAt = number;
        n.source = static_cast<uint32_t>(source);
        n.line = r.line;
        n.user = userSortKey(r.sysop, true);
      } else {
        IndexedNode n;
        n.address = r.address;
        n.ref = recordRef(kStorageNodeData, number);
        n.sysopAt = number;
        n.source = static_cast<uint32_t>(source);
        n.line = r.line;
        n.user = userSortKey(r.sysop, true);
        byAddress_.tryEmplace(r.address.packed(), nodes_.size());
        nodes_.push_back(n);
      }
      nodeRecords_.push_back(std::move(r));
    }
    return {};
  }

  Result<> readPhoneTable() {
    if (o_.phoneFile.empty()) {
      phones_ = defaultPhoneTable();
      return {};
    }
    const Result<std::string> read = readPlainFile(o_.phoneFile);
    if (!read) return failureOf<void>(read);
    const std::string& text = read.value();
    phoneSource_ = std::filesystem::path(o_.phoneFile).filename().string();
    if (o_.country == 0) {
      diagnostics_.warning(
          "--phone without --country: no number counts as domestic, and the browser makes no"
          " dial strings");
    }
    phones_ = parsePhoneTable(text, phoneSource_, o_.country, diagnostics_);
    return {};
  }

  // Entries beyond what five levels hold are dropped, the last read first.
  void limitNodes() {
    // nodes_ is still in the order of reading, so cutting its end drops the latest entries. Their
    // addresses stay in byAddress_ with positions past the end, which fillPointHubs() has to check
    // for.
    std::size_t cap = treeCapacity(o_.pageEntries);
    if (nodes_.size() <= cap) return;
    for (std::size_t i = cap; i < nodes_.size(); ++i) {
      diagnostics_.lineWarning(sources_[nodes_[i].source], nodes_[i].line,
                               "the node index would need more than 5 levels; " +
                                   formatAddress(nodes_[i].address) + " skipped");
    }
    nodes_.resize(cap);
  }

  // Address order. Sorting the packed addresses and moving each node once is much cheaper
  // than sorting the nodes with their names; addresses are unique (but for a Region with its
  // zone's number, which stays after the zone), so the order is the same.
  void sortNodes() {
    std::vector<std::pair<uint64_t, std::size_t>> order;
    order.reserve(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i)
      order.emplace_back(nodes_[i].address.packed(), i);
    // Stable: of one address (a Region with its zone's number) the first read stays first.
    radixSort(order, [](const std::pair<uint64_t, std::size_t>& o) { return o.first; });
    // Moved in place, a cycle of the permutation at a time: no second megabyte of nodes.
    constexpr std::size_t kPlaced = static_cast<std::size_t>(-1);
    for (std::size_t start = 0; start < order.size(); ++start) {
      if (order[start].second == kPlaced) continue;
      const IndexedNode first = nodes_[start];
      std::size_t to = start;
      while (order[to].second != start) {
        const std::size_t from = order[to].second;
        nodes_[to] = nodes_[from];
        order[to].second = kPlaced;
        to = from;
      }
      nodes_[to] = first;
      order[to].second = kPlaced;
    }
  }

  // Points take the hub of their node.
  void fillPointHubs() {
    for (IndexedNode& n : nodes_) {
      if (n.address.point == 0 || n.hubNet != 0 || n.hubNode != 0) continue;
      Address boss = n.address;
      boss.point = 0;
      const std::optional<std::size_t> at = byAddress_.find(boss.packed());
      if (at && *at < nodes_.size()) {
        n.hubNet = nodes_[*at].hubNet;
        n.hubNode = nodes_[*at].hubNode;
      }
    }
  }

  void buildUsers() {
    users_.reserve(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      const UserSortKey& key = nodes_[i].user;
      if (key.high != 0) users_.push_back({key.high, key.low, static_cast<uint32_t>(i)});
    }
    std::size_t cap = treeCapacity(o_.pageEntries);
    if (users_.size() > cap) {
      // Keep the first read, like the node index.
      std::stable_sort(users_.begin(), users_.end(), [&](const UserEntry& a, const UserEntry& b) {
        const IndexedNode& x = nodes_[a.node];
        const IndexedNode& y = nodes_[b.node];
        return std::tie(x.source, x.line) < std::tie(y.source, y.line);
      });
      for (std::size_t i = cap; i < users_.size(); ++i) {
        const IndexedNode& n = nodes_[users_[i].node];
        diagnostics_.lineWarning(
            sources_[n.source], n.line,
            "the user index would need more than 5 levels; " + shownSysopOf(n) + " left out of it");
      }
      users_.resize(cap);
    }
    sortUsers(users_);
  }

  // Key order, the same name in address order (nodes_ is sorted already). Sorted whole,
  // tens of thousands of names that differ at random take twice as long: counting passes by
  // the first four characters leave short runs, each sorted on its own.
  static void sortUsers(std::vector<UserEntry>& users) {
    const auto lessKey = [](const UserEntry& a, const UserEntry& b) {
      return std::tie(a.high, a.low, a.node) < std::tie(b.high, b.low, b.node);
    };
    // Byte 0 of a key is the mark; bytes 1 to 4 lie below it in high. The last pass goes by
    // byte 1, the one that counts most, and an even number of them ends in users.
    const auto byteAt = [](const UserEntry& u, int shift) {
      return static_cast<std::size_t>((u.high >> shift) & 0xFF);
    };
    std::vector<UserEntry> spare(users.size());
    std::vector<UserEntry>* from = &users;
    std::vector<UserEntry>* to = &spare;
    for (const int shift : {24, 32, 40, 48}) {
      std::array<std::size_t, 257> start{};
      for (const UserEntry& u : *from) ++start[byteAt(u, shift) + 1];
      for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
      for (const UserEntry& u : *from) (*to)[start[byteAt(u, shift)]++] = u;
      std::swap(from, to);
    }
    const auto prefix = [](const UserEntry& u) { return u.high >> 24; };
    for (auto run = users.begin(); run != users.end();) {
      auto end = run + 1;
      while (end != users.end() && prefix(*end) == prefix(*run)) ++end;
      std::sort(run, end, lessKey);
      run = end;
    }
  }

  // Ties each prefix to its record before sorting. Entry 0 of phones_ gets record 1, and keeps it
  // wherever its key ends up, since the records are written in table order.
  void buildPhoneIndex() {
    std::size_t cap = treeCapacity(o_.pageEntries);
    if (phones_.size() > cap) {
      for (std::size_t i = cap; i < phones_.size(); ++i) {
        diagnostics_.lineWarning(
            phoneSource_, phones_[i].line,
            "the phone index would need more than 5 levels; prefix " + phones_[i].key + " skipped");
      }
      phones_.resize(cap);
    }
    // Record 0 stays empty: record number 0 means "none" to the reader.
    for (std::size_t i = 0; i < phones_.size(); ++i) {
      phoneIndex_.push_back({phones_[i].key, static_cast<uint32_t>(i + 1)});
    }
    std::sort(phoneIndex_.begin(), phoneIndex_.end(),
              [](const PhoneIndexEntry& a, const PhoneIndexEntry& b) {
                return phoneKeyLess(a.key, b.key);
              });
  }

  // With one entry a page, each inner page has two children, so a full tree holds 1, 3, 5 or
  // another odd count. Two entries cannot be split that way and have to share a leaf.
  void noteOversized(const TreeShape& shape, const char* which) {
    if (shape.oversizedLeaf) {
      diagnostics_.warning(std::string("one leaf of the ") + which +
                           " holds two entries: single-entry pages need an odd count");
    }
  }

  // The view borrows the buffer's bytes and is valid only while the buffer lives. A temporary may
  // be passed within a single call, as writeDatabase() does.
  static std::string_view view(const ByteBuffer& b) {
    return {reinterpret_cast<const char*>(b.bytes().data()), b.size()};
  }
  static std::string_view view(const std::vector<uint8_t>& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }

  ByteBuffer nodeIndexFile() {
    // Of two entries with one address, a lookup must meet the first: the second never goes
    // above it into an inner page.
    MayRise mayRise;
    if (sameAddressTwice_) {
      mayRise = [&](std::size_t i) {
        return i == 0 || !(nodes_[i].address == nodes_[i - 1].address);
      };
    }
    nodeShape_ = buildTree(nodes_.size(), o_.pageEntries, mayRise);
    noteOversized(nodeShape_, "node index");
    namespace entry = format::node_entry;
    namespace header = format::node_index_header;
    ByteBuffer file =
        buildIndexFile({kNodePageSize, kNodeEntrySize}, nodeShape_,
                       [&](ByteBuffer& b, std::size_t at, std::size_t i) {
                         const IndexedNode& n = nodes_[i];
                         b.put32le(at + entry::kRecordRef.offset, n.ref);
                         b.put16be(at + entry::kZone.offset, n.address.zone);
                         b.put16be(at + entry::kNet.offset, n.address.net);
                         b.put16be(at + entry::kNode.offset, n.address.node);
                         b.put16be(at + entry::kPoint.offset, n.address.point);
                         b.put16le(at + entry::kHubNet.offset, n.hubNet);
                         b.put16le(at + entry::kHubNode.offset, n.hubNode);
                         b.put8(at + entry::kStatus.offset, static_cast<uint8_t>(n.status));
                       });
    file.putCounted(header::kExtension.offset, extension_, header::kExtensionChars);
    file.put8(header::kFormat.offset, header::kFormatValue);
    file.put16le(header::kRevision.offset,
                 o_.layout == 1 ? header::kRevisionNewer : header::kRevisionOlder);
    file.put16le(header::kOwnCountry.offset, o_.country);
    return file;
  }

  // The user index is made beside the node index: it reads nodes_ alone, which stay as they
  // are from here on. Where some users may not fit in the tree, the warnings about them
  // come in their place, before those of the phone index.
  void startUsers() {
    if (nodes_.size() > treeCapacity(o_.pageEntries)) {
      buildUsers();
      usersJob_ = std::async(std::launch::deferred, [this] { return userIndexFile(); });
      return;
    }
    usersJob_ = std::async(std::launch::async, [this] {
      buildUsers();
      return userIndexFile();
    });
  }

  ByteBuffer userIndexFile() {
    userShape_ = buildTree(users_.size(), o_.pageEntries);
    namespace entry = format::user_entry;
    return buildIndexFile({kUserPageSize, kUserEntrySize}, userShape_,
                          [&](ByteBuffer& b, std::size_t at, std::size_t i) {
                            const UserEntry& u = users_[i];
                            const IndexedNode& n = nodes_[u.node];
                            b.put32le(at + entry::kRecordRef.offset, n.ref);
                            // The key as its two halves, big-endian.
                            b.put64be(at + entry::kKey.offset, u.high);
                            b.put64be(at + entry::kKey.offset + 8, u.low);
                            b.put16be(at + entry::kZone.offset, n.address.zone);
                            b.put16be(at + entry::kNet.offset, n.address.net);
                            b.put16be(at + entry::kNode.offset, n.address.node);
                            b.put16be(at + entry::kPoint.offset, n.address.point);
                            b.put8(at + entry::kStatus.offset, static_cast<uint8_t>(n.status));
                          });
  }

  ByteBuffer phoneIndexFile() {
    // The lookup takes the first prefix it meets on the way down and scans only the leaf it
    // ends in: a prefix and the longer prefixes that extend it must share one leaf.
    std::unordered_set<std::string> keys;
    for (const PhoneIndexEntry& p : phoneIndex_) keys.insert(p.key);
    MayRise mayRise = [&](std::size_t i) {
      const std::string& key = phoneIndex_[i].key;
      if (i + 1 < phoneIndex_.size() && phoneIndex_[i + 1].key.compare(0, key.size(), key) == 0) {
        return false;
      }
      for (std::size_t n = 1; n < key.size(); ++n) {
        if (keys.count(key.substr(0, n))) return false;
      }
      return true;
    };
    phoneShape_ = buildTree(phoneIndex_.size(), o_.pageEntries, mayRise);
    for (const TreePage& page : phoneShape_.pages) {
      if (page.leftChild == 0) continue;
      for (std::size_t i : page.entries) {
        if (mayRise(i)) continue;
        diagnostics_.warning("prefix " + phoneIndex_[i].key +
                             " cannot share a leaf page with the prefixes it extends or that extend"
                             " it; some numbers may be looked up with a shorter prefix");
      }
    }
    noteOversized(phoneShape_, "phone index");
    return buildIndexFile(
        {kPhonePageSize, kPhoneEntrySize}, phoneShape_,
        [&](ByteBuffer& b, std::size_t at, std::size_t i) {
          b.put32le(at + format::phone_entry::kRecord.offset, phoneIndex_[i].record);
          b.putCounted(at + format::phone_entry::kKey.offset, phoneIndex_[i].key, kPhoneKeyWidth);
        });
  }

  Result<> writeDatabase() {
    std::string phoneData(kPhoneRecordSize, '\0');
    for (const PhoneEntry& p : phones_) phoneData.append(view(phoneRecordBytes(p)));
    std::string nodeData;
    for (const NodeRecord& r : nodeRecords_) nodeData.append(view(nodeRecordBytes(r)));

    ByteBuffer nodeIndex = nodeIndexFile();
    // The user index is taken as late as may be, written after the other files; only with
    // one entry a page can it warn of its shape, and then it does so here, in its place.
    std::optional<ByteBuffer> userIndex;
    const auto takeUsers = [&] {
      if (!userIndex) {
        userIndex = usersJob_.get();
        noteOversized(userShape_, "user index");
      }
      return view(*userIndex);
    };
    if (o_.pageEntries == 1) takeUsers();
    ByteBuffer phoneIndex = phoneIndexFile();

    warnOfNetworksLeftOut();
    const Result<FreezePlan> plan = planFreeze(target_, o_.semaphoreDir);
    if (!plan) return failureOf<void>(plan);
    warn(plan);
    Result<> begun = earlyBegun_ ? std::move(*earlyBegun_) : output_.begin(target_, extension_);
    warn(begun);
    if (!begun) return begun;
    const std::vector<uint8_t> setup =
        o_.setup ? setupFileBytes(setupPaths_, *o_.home) : std::vector<uint8_t>{};
    const std::string networksText = networksFileText(networkLines());
    struct File {
      std::string name;
      std::string_view bytes;
      bool wanted;
    };
    const File files[] = {
        {"NODELIST.FDX", view(nodeIndex), true},
        {"PHONE.FDX", view(phoneIndex), true},
        {"PHONE.FDA", phoneData, true},
        {storedListName(), networks_.front().text, true},
        {"FDNET.PVT", netListText_, !o_.privateLists.empty() || networks_.size() > 1},
        {nodelist::format::networks_file::kName, networksText, true},
        {"FDPOINT.PVT", pointListText_, !o_.pointLists.empty()},
        {"FDNODE.FDA", nodeData, !o_.nodesFile.empty()},
        {"SETUP.FD", view(setup), o_.setup},
    };
    for (const File& file : files) {
      if (!file.wanted) continue;
      if (earlyList_ && file.name == storedListName()) {
        if (!*earlyList_) return *earlyList_;
        continue;
      }
      if (Result<> written = output_.write(file.name, file.bytes); !written) return written;
    }
    // Synced while the user index or the comparison for HISTORY may still be in the making;
    // what is ready by now is synced with the rest, since each sync waits for the disk.
    const auto ready = [](const auto& job) {
      return job.valid() && job.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    const bool usersNow = userIndex.has_value() || ready(usersJob_);
    const bool historyNow = ready(historyJob_);
    const auto writeUsers = [&] { return output_.write("USERLIST.FDX", takeUsers()); };
    const auto writeHistory = [&] { return output_.write(kHistoryName, historyJob_.get()); };
    if (usersNow) {
      if (Result<> written = writeUsers(); !written) return written;
    }
    if (historyNow) {
      if (Result<> written = writeHistory(); !written) return written;
    }
    if (Result<> synced = output_.syncWritten(); !synced) return synced;
    if (!usersNow) {
      if (Result<> written = writeUsers(); !written) return written;
    }
    if (!historyNow) {
      if (Result<> written = writeHistory(); !written) return written;
    }
    if (!usersNow || !historyNow) {
      if (Result<> synced = output_.syncWritten(); !synced) return synced;
    }
    if (stopped()) return Failure{"interrupted"};
    return replaceDatabase(plan.value());
  }

  // The database being replaced held networks this compile has no list of: they go with it,
  // and only the sysop knows whether that is meant.
  void warnOfNetworksLeftOut() {
    const Result<std::string> old =
        readPlainFile((target_ / nodelist::format::networks_file::kName).string(),
                      nodelist::format::networks_file::kMaxBytes);
    if (!old) return;
    for (const NetworkLine& was : networksInFile(old.value())) {
      const bool kept = std::any_of(networks_.begin(), networks_.end(),
                                    [&](const Network& n) { return n.domain == was.domain; });
      if (kept) continue;
      diagnostics_.warning(target_.string() + " held " + was.name + " (@" + was.domain +
                           "), of which no list is given: it is left out; give its list too"
                           " (or the folder of all lists) to keep it");
    }
  }

  std::vector<NetworkLine> networkLines() const {
    std::vector<NetworkLine> lines;
    for (const Network& n : networks_) {
      NetworkLine line;
      line.domain = n.domain;
      line.name = n.name;
      line.zones = n.zones;
      std::sort(line.zones.begin(), line.zones.end());
      line.listFile = &n == &networks_.front() ? "NODELIST." + extension_ : n.fileName;
      line.day = dayNumberOf(firstLine(n.text)).value_or("");
      line.dnsRoot = knownDnsRoot(n.domain);
      lines.push_back(std::move(line));
    }
    return lines;
  }

  void summary() {
    std::size_t zones = 0, regions = 0, hosts = 0, hubs = 0, nodes = 0, points = 0;
    std::size_t pvt = 0, hold = 0, down = 0, fromNodeData = 0, fromNetList = 0, fromPoints = 0;
    for (const IndexedNode& n : nodes_) {
      const uint8_t storage = RecordRef(n.ref).storage();
      fromNodeData += storage == kStorageNodeData;
      fromNetList += storage == kStorageNetList;
      fromPoints += storage == kStoragePointList;
      if (n.address.point != 0) {
        ++points;
        continue;
      }
      switch (n.status) {
        case kStatusZone:
          ++zones;
          break;
        case kStatusRegion:
          ++regions;
          break;
        case kStatusHost:
          ++hosts;
          break;
        case kStatusHub:
          ++hubs;
          break;
        default:
          ++nodes;
          pvt += n.status == kStatusPvt;
          hold += n.status == kStatusHold;
          down += n.status == kStatusDown;
      }
    }
    out_ << "Compiled " << nodes_.size() << " entries into " << target_.string() << "\n"
         << "  zones " << zones << ", regions " << regions << ", hosts " << hosts << ", hubs "
         << hubs << ", nodes " << nodes << " (pvt " << pvt << ", hold " << hold << ", down " << down
         << "), points " << points << "\n"
         << "  stored in FDNODE.FDA " << fromNodeData << ", FDNET.PVT " << fromNetList
         << ", FDPOINT.PVT " << fromPoints << "\n"
         << "  users " << users_.size() << ", phone prefixes " << phoneIndex_.size() - 2
         << " (and INTL, DOM)\n"
         << "  tree depth: nodes " << nodeShape_.depth << ", users " << userShape_.depth
         << ", phone " << phoneShape_.depth << " (at most " << o_.pageEntries
         << " entries a page)\n"
         << "  warnings " << diagnostics_.warnings() << "\n";
    for (const NetworkLine& n : networkLines()) {
      out_ << "  network " << n.name << " (@" << n.domain << "): " << n.listFile << ", zone"
           << (n.zones.size() == 1 ? "" : "s");
      if (n.zones.empty()) out_ << " none";
      for (std::size_t i = 0; i < n.zones.size(); ++i) out_ << (i ? ", " : " ") << n.zones[i];
      out_ << "\n";
    }
    for (const ZoneClash& c : clashes_) {
      out_ << "  zone " << c.zone << " kept for " << c.keeps << "; " << c.skipped << " entr"
           << (c.skipped == 1 ? "y" : "ies") << " of " << c.skips << " there skipped\n";
    }
    for (const HistoryBuild::Network& n : changes_) {
      out_ << "  " << n.stamp.network;
      if (!n.stamp.day.empty()) out_ << " day " << n.stamp.day;
      out_ << ": " << n.counts.added << " added, " << n.counts.removed << " removed, "
           << n.counts.changed << " changed\n";
    }
    for (const ListStamp& s : started_) {
      out_ << "  HISTORY starts with " << s.network;
      if (!s.day.empty()) out_ << " day " << s.day;
      out_ << "\n";
    }
  }

  // The list an address of the new database comes from: its zone's network's, else (private
  // and point lists outside every network's zones) the main one's.
  const ListStamp& listOf(uint16_t zone) const {
    const int32_t owner = zoneOwner_[zone];
    return owner >= 0 ? stamps_[static_cast<std::size_t>(owner)] : stamps_.front();
  }

  // Reads what HISTORY is made from (here, so that file operations keep their order) and
  // starts the comparison beside the writing of the other files; historyJob_ gives the text.
  Result<> startHistory() {
    if (hooks_.skipHistoryComparison) {
      historyJob_ = std::async(std::launch::deferred,
                               [this] { return compile::historyFile("", o_.historyKeep); });
      return {};
    }
    for (const Network& n : networks_) stamps_.push_back(listStampOf(firstLine(n.text), n.name));
    if (!o_.historyFolders.empty()) {
      Result<OlderLists> older = olderLists(o_.historyFolders, stamps_.front());
      warn(older);
      if (!older) return failureOf<void>(older);
      oldBody_ = std::move(older->body);
      oldLists_ = std::move(older->last);
      comparable_ = older->found;
    } else {
      Result<OldDatabase> read = readOldDatabase(target_);
      if (!read) return failureOf<void>(read);
      for (const std::string& w : read->warnings) diagnostics_.warning(w);
      oldBody_ = std::move(read->body);
      oldLists_ = std::move(read->lists);
      comparable_ = read->comparable;
    }
    historyJob_ = std::async(std::launch::async, [this] { return compareForHistory(); });
    return {};
  }

  // HISTORY as the new database holds it: the old one's lists (or those of --history
  // folders) and what changed from the old database to this one. Reads nothing but members
  // that stay as they are while the files are written.
  std::string compareForHistory() {
    const auto stampOf = [this](uint16_t zone) -> const ListStamp& { return listOf(zone); };
    std::string body = std::move(oldBody_);
    const bool first = !comparable_ && body.empty();
    // The same lists again (a rebuild for other options) change nothing.
    const bool same = !first && oldLists_.nodelist == networks_.front().text &&
                      oldLists_.netList == netListText_ && oldLists_.pointList == pointListText_;
    const bool compared = comparable_ && !same;
    // Nothing to compare, only the networks' parts are wanted, which their zones give: of a
    // list alone they are found without reading every entry.
    const std::vector<HistoryNode> after =
        compared || !netListText_.empty() || !pointListText_.empty()
            ? entriesOfLists(networks_.front().text, netListText_, pointListText_, o_.home)
            : zonesOfNodelist(networks_.front().text);
    if (first) {
      // A first compile: the lists are where the history starts.
      for (const HistoryBuild::Network& n : compareEntries(after, after, stampOf).networks) {
        body += listLine(n.stamp);
        started_.push_back(n.stamp);
      }
      return compile::historyFile(body, o_.historyKeep);
    }
    const std::vector<HistoryNode> before =
        compared
            ? entriesOfLists(oldLists_.nodelist, oldLists_.netList, oldLists_.pointList, o_.home)
            : after;
    for (HistoryBuild::Network& n : compareEntries(before, after, stampOf).networks) {
      const std::optional<ListStamp> last = lastListOf(body, n.stamp.network);
      // A list compiled again unchanged, as a network not updated this time, adds nothing.
      if (last && *last == n.stamp && n.lines.empty()) continue;
      body += listLine(n.stamp);
      body += n.lines;
      changes_.push_back(std::move(n));
    }
    return compile::historyFile(body, o_.historyKeep);
  }

  const CompileOptions& o_;
  std::ostream& out_;
  Diagnostics diagnostics_;
  const CompilerHooks& hooks_;
  std::string extension_;
  std::filesystem::path target_;
  OutputFolder output_;
  SetupPaths setupPaths_;
  std::vector<std::string> sources_;
  std::string nodelistName_;  // as messages name it; its extension is the stored one's
  // The first is the main list. A deque: texts stay where they are while CRCs are worked
  // out beside the reading of the lists.
  std::deque<Network> networks_;
  std::vector<int32_t> zoneOwner_ = std::vector<int32_t>(65536, -1);  // index into networks_
  std::vector<ZoneClash> clashes_;
  bool sameAddressTwice_ = false;  // a Region with its zone's number: two entries, one address
  std::string netListText_, pointListText_;
  std::vector<IndexedNode> nodes_;
  std::vector<ListStamp> stamps_;               // of networks_, in its order
  std::string oldBody_;                         // of the old HISTORY, checked
  ListTexts oldLists_;                          // the old database's lists
  bool comparable_ = false;                     // oldLists_ were read
  std::vector<HistoryBuild::Network> changes_;  // of the lists this compile added
  std::vector<ListStamp> started_;              // lists a new history starts with
  AddressMap byAddress_;
  std::vector<NodeRecord> nodeRecords_;
  std::vector<PhoneEntry> phones_;
  std::string phoneSource_;
  std::vector<UserEntry> users_;
  std::vector<PhoneIndexEntry> phoneIndex_;
  // Of writeListEarly: the work folder made and the stored list written, if they were.
  std::optional<Result<>> earlyBegun_, earlyList_;
  TreeShape nodeShape_, userShape_, phoneShape_;
  // Last, so that they are waited for before anything they read or write goes.
  std::future<Result<>> listWrite_;   // of writeListEarly
  std::future<ByteBuffer> usersJob_;  // USERLIST.FDX
  std::future<std::string> historyJob_;
  std::vector<PendingCrc> pendingCrcs_;  // of networks_' texts, in their order
};

}  // namespace
}  // namespace compile

int runCompiler(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The temporary hooks live until the whole call has returned, so the reference the compiler
  // keeps to them stays good during the run.
  return runCompiler(args, out, err, CompilerHooks{});
}

int runCompiler(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const CompilerHooks& hooks) {
  const compile::Result<compile::CompileOptions> parsed = compile::parseOptions(args);
  if (!parsed) {
    err << "tessary-compile: " << parsed.error() << "\nTry tessary-compile --help.\n";
    return compile::kExitOptions;
  }
  const compile::CompileOptions& options = parsed.value();
  if (options.help) {
    out << compile::usageText();
    return compile::kExitOk;
  }
  if (options.version) {
    out << "tessary-compile " << kProductVersion << "\n" << kLicenceNotice;
    return compile::kExitOk;
  }
  // Ctrl+C or a kill while the database is being replaced must not leave browsers frozen.
  platform::InterruptWatch watch;
  compile::Compiler compiler(options, out, err, hooks);
  return compiler.run();
}
