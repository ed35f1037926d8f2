#include "output_folder.h"

#include <cerrno>
#include <set>
#include <system_error>

#include "platform/ascii_case.h"
#include "platform/files/file_ops.h"
#include "platform/files/files.h"

namespace compile {
namespace fs = std::filesystem;

namespace {

using platform::FileInfo;
using platform::fileOps;
using platform::kWholePath;

std::string upper(std::string_view s) { return platform::asciiUpperCased(s); }
std::string reason(int error) { return platform::errorText(error); }

// A semaphore is a line or two; SETUP.FD some 12 KB. Anything much bigger is not what its
// name says and is not carried over.
constexpr std::size_t kSemaphoreLimit = std::size_t{64} * 1024;
constexpr std::size_t kSetupLimit = std::size_t{1024} * 1024;
constexpr unsigned kSetGroupBit = 02000;

// Files of the programs that share the folder: the mailer's freeze semaphores and the
// browsers' busy files. They carry over into a new database.
bool sharedFileName(const std::string& name) {
  std::string u = upper(name);
  auto dot = u.find('.');
  if (dot == std::string::npos || u.size() == dot + 1) return false;
  if (u == "FDNC.NOW" || u.compare(0, dot, "FDNLFREZ") == 0) return true;
  return busyFileName(name);
}

// Extension of the raw nodelist that the database in dir names, upper case; empty when its
// NODELIST.FDX cannot tell. failure: the errno of a NODELIST.FDX that is there but cannot be
// read.
std::string storedExtension(const fs::path& dir, int& failure) {
  int fd = -1;
  failure = fileOps().openReadIn(kWholePath, (dir / "NODELIST.FDX").string(), fd);
  if (failure == ENOENT || failure == ELOOP || failure == platform::kNotRegularFile) failure = 0;
  if (fd < 0) return {};
  std::string head;
  failure = fileOps().readUpTo(fd, head, 260);
  fileOps().close(fd);
  if (failure != 0 || head.size() < 260) return {};
  auto n = static_cast<unsigned char>(head[256]);
  if (n < 1 || n > 3) return {};
  return upper(head.substr(257, n));
}

// Names a compiled database folder holds. Of the raw nodelists only the one its index names
// and the one about to be written count: a sysop's other lists or archives are not ours.
bool ourFileName(const std::string& name, const std::string& oldExtension,
                 const std::string& newExtension) {
  if (sharedFileName(name)) return true;
  static const std::set<std::string> fixed{
      "NODELIST.FDX", "USERLIST.FDX", "PHONE.FDX", "PHONE.FDA", "FDNODE.FDA",
      "FDNET.PVT",    "FDPOINT.PVT",  "SETUP.FD",  "NETWORKS",  "HISTORY"};
  std::string u = upper(name);
  if (fixed.count(u)) return true;
  if (u.rfind("NODELIST.", 0) != 0) return false;
  std::string ext = u.substr(9);
  return !ext.empty() && (ext == oldExtension || ext == upper(newExtension));
}

// Only a folder that holds nothing but a compiled database is ever replaced: anything else
// in it would be lost with the old folder. Empty when dir may go; else what stands in the
// way, said so that the sysop can act on it.
std::string whatStaysInTheWay(const fs::path& dir, const std::string& newExtension) {
  FileInfo info;
  if (const int e = fileOps().statAt(kWholePath, dir.string(), info)) {
    return "cannot be looked at (" + reason(e) + ")";
  }
  if (!info.folder) return "is no folder";
  std::vector<std::string> names;
  if (const int e = fileOps().list(kWholePath, dir.string(), names)) {
    return "cannot be listed (" + reason(e) + ")";
  }
  int unreadable = 0;
  const std::string oldExtension = storedExtension(dir, unreadable);
  if (unreadable != 0) return "cannot be read (NODELIST.FDX: " + reason(unreadable) + ")";
  bool database = false;
  for (const std::string& name : names) {
    const int e = fileOps().statAt(kWholePath, (dir / name).string(), info);
    if (e == ENOENT) continue;  // a browser's busy file that went meanwhile
    // The text of a freeze on its way to FDNC.NOW, left by a compile killed right then.
    if (name.rfind(kFreezeTextPrefix, 0) == 0) continue;
    if (e != 0) return "cannot be listed (" + name + ": " + reason(e) + ")";
    // Anyone who may make a busy file may plant a link or FIFO under a shared name instead:
    // that must not stop a rebuild, and it is not carried over.
    if (!info.regular && sharedFileName(name)) continue;
    if (!ourFileName(name, oldExtension, newExtension)) {
      return "holds " + name + ", which is no part of a compiled database";
    }
    if (!info.regular) {
      return "holds " + name + ", which is no regular file (" +
             (info.link ? "a link" : "a folder, FIFO or device") +
             ") and so no part of a compiled database";
    }
    if (upper(name) == "NODELIST.FDX") database = true;
  }
  if (!names.empty() && !database) return "holds no NODELIST.FDX, so no compiled database";
  return {};
}

bool exchangeRefused(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

}  // namespace

Result<std::optional<std::string>> readDatabaseFile(const fs::path& dir, const std::string& name,
                                                    std::size_t limit) {
  const fs::path path = dir / name;
  Result<std::optional<std::string>> none(std::optional<std::string>{});
  int fd = -1;
  int e = fileOps().openReadIn(kWholePath, path.string(), fd);
  if (e == ENOENT) return none;
  if (e == ELOOP || e == platform::kNotRegularFile) {
    none.warnings.push_back(path.string() + " is no regular file");
    return none;
  }
  std::string bytes;
  if (e == 0) e = fileOps().readAll(fd, bytes, limit);
  if (fd >= 0) fileOps().close(fd);
  if (e == E2BIG) {
    none.warnings.push_back(path.string() + " is too big for what its name says");
    return none;
  }
  if (e != 0) return Failure{"cannot read " + path.string() + ": " + reason(e)};
  return std::optional<std::string>(std::move(bytes));
}

Result<std::string> databaseExtension(const fs::path& dir) {
  int failure = 0;
  std::string extension = storedExtension(dir, failure);
  if (failure != 0) {
    return Failure{"cannot read " + (dir / "NODELIST.FDX").string() + ": " + reason(failure)};
  }
  return extension;
}

bool busyFileName(const std::string& name) {
  std::string u = upper(name);
  auto dot = u.find('.');
  if (dot == std::string::npos || u.size() == dot + 1) return false;
  return u.rfind("FDNODE", 0) == 0 && dot > 6 &&
         u.find_first_not_of("0123456789ABCDEF", 6) == dot && u != "FDNODE.FDA";
}

fs::path normalisedTarget(const fs::path& target) {
  std::error_code ec;
  fs::path abs = fs::absolute(target, ec).lexically_normal();
  if (!abs.has_filename()) abs = abs.parent_path();
  return abs;
}

OutputFolder::~OutputFolder() { static_cast<void>(discard()); }

Result<> OutputFolder::discard() {
  for (const Written& w : unsynced_) fileOps().close(w.fd);
  unsynced_.clear();
  forgetCopies();
  fileOps().close(oldFd_);
  oldFd_ = -1;
  fileOps().close(workFd_);
  workFd_ = -1;
  if (!active_) return {};
  active_ = false;
  if (const int e = fileOps().removeTree(work_.string())) {
    return Failure{"cannot remove the work folder " + work_.string() + " (" + reason(e) +
                   "); remove it by hand"};
  }
  return {};
}

Result<> OutputFolder::begin(const fs::path& target, std::string_view extension) {
  target_ = normalisedTarget(target);
  extension_ = std::string(extension);
  std::error_code ec;
  // A linked target (or one below a link) is replaced where it really is: renaming the link
  // would leave the old database, and a freeze in it, where browsers still look.
  if (fs::path real = fs::weakly_canonical(target_, ec); !ec && real.has_filename()) {
    target_ = real;
  }
  ec.clear();
  if (target_.empty() || target_ == target_.root_path()) {
    return Failure{"cannot write the database over " + target.string()};
  }
  FileInfo info;
  if (const int e = fileOps().statAt(kWholePath, target_.string(), info); e != ENOENT) {
    const std::string why =
        e != 0 ? "cannot be looked at (" + reason(e) + ")" : whatStaysInTheWay(target_, extension_);
    if (!why.empty()) {
      return Failure{target_.string() + " " + why +
                     "; not replacing it: choose another -o, or move what is in the way"};
    }
  }
  fs::create_directories(target_.parent_path(), ec);
  if (ec) {
    return Failure{"cannot create " + target_.parent_path().string() + ": " + ec.message()};
  }
  Result<> begun;
  const std::string stem = target_.filename().string();
  std::vector<std::string> names;
  fileOps().list(kWholePath, target_.parent_path().string(), names);
  for (const std::string& name : names) {
    for (const char* tag : {".partial", ".old"}) {
      std::string prefix = stem + tag;
      if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
          name.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
        begun.warnings.push_back((target_.parent_path() / name).string() +
                                 " is left from an interrupted compile; remove it when no"
                                 " compile is running");
      }
    }
  }
  // Ours alone while it fills: in a folder others can write, nobody may plant a link in it.
  int made = EEXIST;
  for (int n = 0; n < 1000 && made == EEXIST; ++n) {
    work_ = target_;
    work_ += ".partial" + std::to_string(n);
    made = fileOps().makeFolder(work_.string(), 0700);
  }
  if (made != 0) {
    return withWarnings(
        Failure{"cannot create a work folder beside " + target_.string() + ": " + reason(made)},
        begun);
  }
  active_ = true;
  int e = fileOps().openFolder(kWholePath, work_.string(), workFd_);
  if (e == 0) e = fileOps().statOf(workFd_, info);
  if (e != 0 || !info.folder || !platform::ownedByUs(info) || (info.mode & 077) != 0) {
    return withWarnings(Failure{"cannot use the work folder " + work_.string() + ": " +
                                (e != 0 ? reason(e) : "it was replaced right after it was made")},
                        begun);
  }
  workDevice_ = info.device;
  workInode_ = info.inode;
  workMode_ = info.mode;
  workGroup_ = info.group;
  return begun;
}

Result<> OutputFolder::write(std::string_view name, std::string_view bytes) {
  const std::string file(name);
  int fd = -1;
  int e = fileOps().createIn(workFd_, file, 0666, fd);
  // The files written wait open for one sync together; a process that may hold no more
  // descriptors syncs and closes those first.
  if ((e == EMFILE || e == ENFILE) && !unsynced_.empty()) {
    if (Result<> synced = syncWritten(); !synced) return synced;
    e = fileOps().createIn(workFd_, file, 0666, fd);
  }
  if (e == 0) e = fileOps().writeAll(fd, bytes);
  if (e != 0) {
    fileOps().close(fd);
    return Failure{"cannot write " + (work_ / file).string() + ": " + reason(e)};
  }
  fileOps().startWriteback(fd);
  unsynced_.push_back({fd, file});
  return {};
}

Result<> OutputFolder::syncWritten() {
  Result<> synced;
  for (const Written& w : unsynced_) {
    int e = fileOps().sync(w.fd);
    if (const int closed = fileOps().close(w.fd); e == 0) e = closed;
    if (e != 0 && synced) {
      synced = Failure{"cannot write " + (work_ / w.name).string() + ": " + reason(e)};
    }
  }
  unsynced_.clear();
  return synced;
}

Result<> OutputFolder::copyFile(int fromFd, const std::string& name, std::size_t limit,
                                bool required) {
  const fs::path from = target_ / name;
  int in = -1;
  int e = fileOps().openReadIn(fromFd, name, in);
  if (e == ENOENT && !required) return {};  // gone meanwhile: nothing to carry
  if (!required && (e == ELOOP || e == platform::kNotRegularFile)) {
    warnings_.push_back(from.string() + " is no regular file; not carried over");
    return {};
  }
  std::string bytes;
  if (e == 0) e = fileOps().readAll(in, bytes, limit);
  fileOps().close(in);
  if (e == E2BIG && !required) {
    warnings_.push_back(from.string() + " is too big for what its name says; not carried over");
    return {};
  }
  if (e != 0) {
    return Failure{"cannot carry " + from.string() + " over: " + reason(e)};
  }
  return write(name, bytes);
}

// Empty, and its browser's as the original was (a compile run by root): in a sticky
// semaphore folder only its owner may remove it.
Result<> OutputFolder::makeBusyFile(int folder, const std::string& name, const FileInfo& like) {
  int fd = -1;
  int e = fileOps().createIn(folder, name, 0644, fd);
  if (e == 0 && !platform::ownedByUs(like)) fileOps().setOwner(fd, like.owner, like.group);
  if (const int closed = fileOps().close(fd); e == 0) e = closed;
  if (e != 0) return Failure{"cannot carry " + (target_ / name).string() + " over: " + reason(e)};
  return {};
}

// Taken while the work folder is still ours alone: the name can only be the copy just made.
// Held open, the copy keeps its inode number: a file made under the name once it is gone
// cannot pass for it.
Result<> OutputFolder::rememberCopy(const std::string& name) {
  Carried copy{name, -1, 0, 0};
  int e = fileOps().openReadIn(workFd_, name, copy.fd);
  if ((e == EMFILE || e == ENFILE) && !unsynced_.empty()) {
    if (Result<> synced = syncWritten(); !synced) return synced;
    e = fileOps().openReadIn(workFd_, name, copy.fd);
  }
  if (e == ENOENT) return {};  // nothing was carried: its original went first
  FileInfo info;
  // Out of descriptors: the number alone, which a file made later may share.
  if (e == EMFILE || e == ENFILE) {
    e = fileOps().statAt(workFd_, name, info);
  } else if (e == 0) {
    e = fileOps().statOf(copy.fd, info);
  }
  if (e != 0) {
    fileOps().close(copy.fd);
    return Failure{"cannot look at the new " + (work_ / name).string() + ": " + reason(e)};
  }
  copy.device = info.device;
  copy.inode = info.inode;
  carried_.push_back(std::move(copy));
  return {};
}

void OutputFolder::forgetCopies() {
  for (const Carried& copy : carried_) fileOps().close(copy.fd);
  carried_.clear();
}

Result<> OutputFolder::carryOver() {
  const int targetFd = oldFd_;
  forgetCopies();
  std::vector<std::string> names;
  if (const int e = fileOps().list(targetFd, ".", names)) {
    return Failure{"cannot list " + target_.string() + ": " + reason(e)};
  }
  // A freeze in force or a browser's busy file must survive the swap. Busy files are made
  // anew, empty: what one holds is nobody's business but its browser's.
  for (const std::string& name : names) {
    if (!sharedFileName(name)) continue;
    if (!busyFileName(name)) {
      if (Result<> copied = copyFile(targetFd, name, kSemaphoreLimit); !copied) return copied;
      if (Result<> kept = rememberCopy(name); !kept) return kept;
      continue;
    }
    FileInfo info;
    const int e = fileOps().statAt(targetFd, name, info);
    if (e == ENOENT) continue;  // its browser ended meanwhile
    if (e == 0 && !info.regular) {
      warnings_.push_back((target_ / name).string() + " is no regular file; not carried over");
      continue;
    }
    if (e != 0) {
      return Failure{"cannot carry " + (target_ / name).string() + " over: " + reason(e)};
    }
    if (Result<> made = makeBusyFile(workFd_, name, info); !made) return made;
    if (Result<> kept = rememberCopy(name); !kept) return kept;
  }
  // The sysop's settings stay when this build brings no SETUP.FD of its own: a weekly
  // rebuild without --setup must not leave the browser unable to start.
  // Any doubt about it stops the commit: without it no browser starts.
  FileInfo info;
  if (const int own = fileOps().statAt(workFd_, "SETUP.FD", info); own != ENOENT) {
    if (own == 0) return {};
    return Failure{"cannot look at the new " + (work_ / "SETUP.FD").string() + ": " + reason(own)};
  }
  const int old = fileOps().statAt(targetFd, "SETUP.FD", info);
  if (old == ENOENT) return {};
  if (old != 0) {
    return Failure{"cannot carry " + (target_ / "SETUP.FD").string() + " over: " + reason(old)};
  }
  return copyFile(targetFd, "SETUP.FD", kSetupLimit, true);
}

Result<> OutputFolder::commit() {
  warnings_.clear();
  Result<> committed = commitSteps();
  forgetCopies();
  fileOps().close(oldFd_);
  oldFd_ = -1;
  committed.warnings = std::move(warnings_);
  warnings_.clear();
  return committed;
}

Result<> OutputFolder::commitSteps() {
  FileInfo target;
  const int looked = fileOps().statAt(kWholePath, target_.string(), target);
  if (looked != 0 && looked != ENOENT) {
    return Failure{"cannot look at " + target_.string() + ": " + reason(looked)};
  }
  const bool exists = looked == 0;
  // The folder browsers of other users share keeps its mode and group; a new one gets what
  // a plain mkdir would have given it.
  unsigned mode = (0777 & ~platform::currentUmask()) | (workMode_ & kSetGroupBit);
  unsigned group = workGroup_;
  if (exists) {
    if (const std::string why = whatStaysInTheWay(target_, extension_); !why.empty()) {
      return Failure{target_.string() + " changed while compiling: it now " + why +
                     "; not replacing it"};
    }
    // Held to the end: after the swap it tells which originals went meanwhile.
    int e = fileOps().openFolder(kWholePath, target_.string(), oldFd_);
    if (e == 0) e = fileOps().statOf(oldFd_, target);
    if (e != 0) return Failure{"cannot open " + target_.string() + ": " + reason(e)};
    if (Result<> carried = carryOver(); !carried) return carried;
    if (Result<> synced = syncWritten(); !synced) return synced;
    mode = target.mode;
    group = target.group;
  }
  if (group != workGroup_) {
    if (const int e = fileOps().setGroup(workFd_, group)) {
      warnings_.push_back("cannot give " + target_.string() + " its group again (" + reason(e) +
                          "): browsers of other users may no longer make their busy files in it");
    }
  }
  // Only now may others in: the database is complete.
  int e = fileOps().setMode(workFd_, mode);
  if (e == 0) e = fileOps().sync(workFd_);
  if (e != 0) {
    return Failure{"cannot finish the work folder " + work_.string() + ": " + reason(e)};
  }
  // The name must still be the folder we filled: in a folder others can write, it could have
  // been swapped for theirs.
  FileInfo now;
  if (e = fileOps().statAt(kWholePath, work_.string(), now); e != 0) {
    return Failure{"cannot look at the work folder " + work_.string() + ": " + reason(e)};
  }
  if (now.device != workDevice_ || now.inode != workInode_) {
    active_ = false;  // not ours to remove
    return Failure{work_.string() + " was replaced while compiling; not using it"};
  }
  return swapIntoPlace(exists);
}

Result<> OutputFolder::swapIntoPlace(bool targetExists) {
  if (!targetExists) {
    if (const int e = fileOps().rename(work_.string(), target_.string())) {
      return Failure{e == EEXIST ? target_.string() + " appeared while compiling; not replacing it"
                                 : "cannot rename " + work_.string() + " to " + target_.string() +
                                       ": " + reason(e)};
    }
    active_ = false;
    return {};
  }
  // One step: the target is never missing, not even for a browser that starts right now.
  const int e = fileOps().exchange(work_.string(), target_.string());
  if (e == 0) {
    active_ = false;
    clearOld();
    keepCopiesLeftAlone();
    removeOld(work_);
    removeLeftCopies();
    return {};
  }
  if (!exchangeRefused(e)) {
    return Failure{"cannot swap " + work_.string() + " with " + target_.string() + ": " +
                   reason(e)};
  }
  // This file system swaps no folders: two renames, the old one aside first.
  fs::path old;
  for (int n = 0; n < 1000 && old.empty(); ++n) {
    fs::path candidate = target_;
    candidate += ".old" + std::to_string(n);
    FileInfo info;
    if (fileOps().statAt(kWholePath, candidate.string(), info) == ENOENT) old = candidate;
  }
  if (old.empty()) {
    return Failure{"no free name to move the old " + target_.string() + " aside"};
  }
  if (const int moved = fileOps().rename(target_.string(), old.string())) {
    return Failure{"cannot move the old " + target_.string() + " aside: " + reason(moved)};
  }
  if (const int renamed = fileOps().rename(work_.string(), target_.string())) {
    std::string error =
        "cannot rename " + work_.string() + " to " + target_.string() + ": " + reason(renamed);
    if (const int back = fileOps().rename(old.string(), target_.string())) {
      error += "; and the old database stays in " + old.string() + " (" + reason(back) +
               "): rename it back to " + target_.string();
    }
    return Failure{error};
  }
  active_ = false;
  clearOld();
  keepCopiesLeftAlone();
  removeOld(old);
  removeLeftCopies();
  return {};
}

// A copy is carried because its original's owner (a browser, the mailer) will remove it by
// name once the swap is done. One whose original went before the swap has nobody left to
// remove it: a busy file would hold up every waiting compile after, and take one of the 256
// numbers, for good; a freeze would freeze the new database for good.
//
// The races, with a browser that removes its busy file from the folder it made it in (here
// the old one) and then by name (here the new one):
// - It ended before the swap: the original is gone, nobody removes the copy; we do.
// - Its removal by name found the old folder just before the swap and lands after it: the
//   old database's files are removed before the originals are looked at, which gives it the
//   time to land.
// - It ends after the swap: it removes the original, then the copy by name. Between its two
//   removals the original looks gone; the copies are looked at again only after the old
//   folder is removed, when its removal by name has long taken the copy away.
// - Another browser took the number in the old folder meanwhile (or made its busy file there
//   on its way in just after the swap): it removes the name from the new folder as it ends,
//   so the copy stays to pair with it.
// - A browser takes the number in the new folder once the copy has gone: its file is not our
//   copy (device and inode, the copy held open so that its number cannot come round again)
//   and stays.
// Left: a browser held up between its two removals for the whole removal of the old folder,
// while a new one takes the number, loses the new one's file to its removal by name; and a
// copy taken away and its name taken anew between our look and our removal is removed. Both
// need a removal of the copy by someone else within microseconds of ours. A busy file that
// its browser left behind (killed) looks like any other and is carried on, as before.
// The old database's own files go first: a browser's removal by name that found the old
// folder just before the swap may still be on its way into it, and lands meanwhile.
void OutputFolder::clearOld() {
  std::vector<std::string> names;
  if (fileOps().list(oldFd_, ".", names) != 0) return;  // removeOld names what stays
  for (const std::string& name : names) {
    if (!sharedFileName(name)) static_cast<void>(fileOps().unlinkAt(oldFd_, name));
  }
}

void OutputFolder::keepCopiesLeftAlone() {
  std::vector<Carried> alone;
  for (Carried& copy : carried_) {
    FileInfo info;
    const int e = fileOps().statAt(oldFd_, copy.name, info);
    if (e == ENOENT) {
      alone.push_back(copy);
      copy.fd = -1;  // now alone's
      continue;
    }
    if (e != 0) {
      warnings_.push_back("cannot tell whether the program " + (target_ / copy.name).string() +
                          " was carried over for has ended (" + reason(e) + "); left in place");
    }
  }
  forgetCopies();
  carried_ = std::move(alone);
}

void OutputFolder::removeLeftCopies() {
  for (Carried& copy : carried_) {
    FileInfo info;
    int e = fileOps().statAt(workFd_, copy.name, info);
    if (e == ENOENT) continue;  // its owner took it away after all
    if (e == 0 && (!info.regular || info.device != copy.device || info.inode != copy.inode)) {
      continue;  // made anew under that name: someone else's
    }
    // Let go of it first: a file system that keeps an open file's name until it is closed
    // would leave one behind in the folder.
    fileOps().close(copy.fd);
    copy.fd = -1;
    if (e == 0) e = fileOps().unlinkAt(workFd_, copy.name);
    if (e != 0 && e != ENOENT) {
      warnings_.push_back((target_ / copy.name).string() +
                          " was carried over for a program that has ended but cannot be"
                          " removed (" +
                          reason(e) + "); remove it by hand");
    }
  }
  forgetCopies();
}

void OutputFolder::removeOld(const fs::path& old) {
  // A browser whose path lookup passed the folder just before the swap may still make its
  // busy file in it: it is an orphan (the browser removes its busy file by name, in the new
  // folder), and it goes in the next round.
  constexpr int kRounds = 5;
  int e = 0;
  for (int round = 0; round < kRounds; ++round) {
    e = fileOps().removeTree(old.string());
    if (e != ENOTEMPTY && e != EEXIST) break;
  }
  if (e != 0) {
    warnings_.push_back("the old database stays in " + old.string() + ": cannot remove it (" +
                        reason(e) + "); remove it by hand");
  }
}

}  // namespace compile
