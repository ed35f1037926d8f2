#include "output_folder.h"

#include <fstream>
#include <set>
#include <system_error>

#include "platform/ascii_case.h"

namespace compile {
namespace fs = std::filesystem;

namespace {

std::string upper(std::string_view s) { return platform::asciiUpperCased(s); }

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
// NODELIST.FDX cannot tell.
std::string storedExtension(const fs::path& dir) {
  std::ifstream in(dir / "NODELIST.FDX", std::ios::binary);
  char field[4] = {};
  if (!in.seekg(256) || !in.read(field, sizeof field)) return {};
  auto n = static_cast<unsigned char>(field[0]);
  if (n < 1 || n > 3) return {};
  return upper(std::string(field + 1, n));
}

// Names a compiled database folder holds. Of the raw nodelists only the one its index names
// and the one about to be written count: a sysop's other lists or archives are not ours.
bool ourFileName(const std::string& name, const std::string& oldExtension,
                 const std::string& newExtension) {
  if (sharedFileName(name)) return true;
  static const std::set<std::string> fixed{"NODELIST.FDX", "USERLIST.FDX", "PHONE.FDX",
                                           "PHONE.FDA",    "FDNODE.FDA",   "FDNET.PVT",
                                           "FDPOINT.PVT",  "SETUP.FD"};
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
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return "is no folder";
  const std::string oldExtension = storedExtension(dir);
  bool database = false, empty = true;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    empty = false;
    std::string name = entry.path().filename().string();
    if (!entry.is_regular_file(ec) || !ourFileName(name, oldExtension, newExtension)) {
      return "holds " + name + ", which is no part of a compiled database";
    }
    if (upper(name) == "NODELIST.FDX") database = true;
  }
  if (ec) return "cannot be listed (" + ec.message() + ")";
  if (!empty && !database) return "holds no NODELIST.FDX, so no compiled database";
  return {};
}

// A sibling name not in use yet, created atomically.
bool makeSibling(const fs::path& target, const char* tag, fs::path& made, bool create) {
  std::error_code ec;
  for (int n = 0; n < 1000; ++n) {
    fs::path candidate = target;
    candidate += std::string(".") + tag + std::to_string(n);
    if (create) {
      if (fs::create_directory(candidate, ec)) {
        made = candidate;
        return true;
      }
      if (ec) return false;
    } else if (!fs::exists(candidate, ec)) {
      made = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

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

OutputFolder::~OutputFolder() {
  if (active_) {
    std::error_code ec;
    fs::remove_all(work_, ec);
  }
}

bool OutputFolder::begin(const fs::path& target, std::string_view extension, std::string& error) {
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
    error = "cannot write the database over " + target.string();
    return false;
  }
  if (fs::exists(target_, ec)) {
    if (const std::string why = whatStaysInTheWay(target_, extension_); !why.empty()) {
      error = target_.string() + " " + why +
              "; not replacing it: choose another -o, or move what is in the way";
      return false;
    }
  }
  fs::create_directories(target_.parent_path(), ec);
  if (ec) {
    error = "cannot create " + target_.parent_path().string() + ": " + ec.message();
    return false;
  }
  leftovers_.clear();
  const std::string stem = target_.filename().string();
  for (const auto& entry : fs::directory_iterator(target_.parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    for (const char* tag : {".partial", ".old"}) {
      std::string prefix = stem + tag;
      if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
          name.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
        leftovers_.push_back(entry.path());
      }
    }
  }
  ec.clear();
  if (!makeSibling(target_, "partial", work_, true)) {
    error = "cannot create a work folder beside " + target_.string();
    return false;
  }
  active_ = true;
  return true;
}

bool OutputFolder::write(std::string_view name, std::string_view bytes, std::string& error) {
  fs::path file = work_ / std::string(name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

bool OutputFolder::commit(std::string& error) {
  std::error_code ec;
  fs::path old;
  if (fs::exists(target_, ec)) {
    if (const std::string why = whatStaysInTheWay(target_, extension_); !why.empty()) {
      error = target_.string() + " changed while compiling: it now " + why + "; not replacing it";
      return false;
    }
    // A freeze in force or a browser's busy file must survive the swap.
    for (const auto& entry : fs::directory_iterator(target_, ec)) {
      std::string name = entry.path().filename().string();
      if (!sharedFileName(name)) continue;
      fs::copy_file(entry.path(), work_ / name, fs::copy_options::overwrite_existing, ec);
      if (ec) {
        error = "cannot carry " + entry.path().string() + " over: " + ec.message();
        return false;
      }
    }
    // The sysop's settings stay when this build brings no SETUP.FD of its own: a weekly
    // rebuild without --setup must not leave the browser unable to start.
    const fs::path oldSetup = target_ / "SETUP.FD";
    if (!fs::exists(work_ / "SETUP.FD", ec) && fs::is_regular_file(oldSetup, ec)) {
      fs::copy_file(oldSetup, work_ / "SETUP.FD", ec);
      if (ec) {
        error = "cannot carry " + oldSetup.string() + " over: " + ec.message();
        return false;
      }
    }
    if (!makeSibling(target_, "old", old, false)) {
      error = "no free name to move the old " + target_.string() + " aside";
      return false;
    }
    fs::rename(target_, old, ec);
    if (ec) {
      error = "cannot move the old " + target_.string() + " aside: " + ec.message();
      return false;
    }
  }
  fs::rename(work_, target_, ec);
  if (ec) {
    error = "cannot rename " + work_.string() + " to " + target_.string() + ": " + ec.message();
    if (!old.empty()) fs::rename(old, target_, ec);
    return false;
  }
  active_ = false;
  if (!old.empty()) fs::remove_all(old, ec);
  return true;
}

}  // namespace compile
