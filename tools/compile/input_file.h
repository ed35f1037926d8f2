#pragma once
// Reads an input of the compiler into memory: a plain file, a ZIP archive (recognised by
// its content, whatever its name: NODELIST.Z03, NODEDIFF.A10), or for the lists of networks a
// folder, which means the newest list of each network in it. Archive members are only ever read
// into memory, never written out under the names they carry.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace compile {

enum class InputKind {
  kNodelist,  // a member named NODELIST.nnn, or the only one
  kNodediff,  // a member named NODEDIFF.nnn, or the only one
  kList,      // a private or point list: the only member
};

// A member that inflates beyond this is refused: no list comes near it.
constexpr std::size_t kMaxMemberSize = std::size_t{64} << 20;

struct InputText {
  std::string bytes;
  std::string name;  // of the file, or of the archive member, for messages and NODELIST.<ext>
  std::string path;  // the file read, which for a folder is the list chosen in it
  bool fromArchive = false;
};

// The network a list file belongs to by its name: the part before the extension in upper
// case (FSXNET.233 and FSXNET.Z33 both FSXNET).
std::string listGroupOf(std::string_view fileName);

// "ZIP" for an archive that is read; the name of an archive format that is not (ARC, ARJ,
// LHA, ...); nullopt for anything else.
std::optional<std::string_view> archiveFormatOf(std::string_view bytes);

struct ArchiveMember {
  std::string bytes;
  std::string name;  // as stored, without its folders, control bytes shown as "?"
};

// The member of a ZIP archive held in memory that fits kind; with startOnly, at most its
// first few kilobytes. Fails (without the archive's name) when the archive is damaged, no
// member or several fit, or the member inflates beyond limit.
Result<ArchiveMember> readArchiveMember(std::string_view archive, InputKind kind,
                                        bool startOnly = false, std::size_t limit = kMaxMemberSize);

// A file as it is, or at most its first limit bytes. Folders, devices and pipes are refused.
Result<std::string> readPlainFile(const std::string& path, std::size_t limit = std::string::npos);

// Fails (naming the input) when it cannot be read or used; a folder is refused.
Result<InputText> readInput(const std::string& path, InputKind kind);

// A list on the command line: a file gives itself, a folder the newest list of each network
// in it (its files grouped by listGroupOf, ZIPs by their member's name, the newest by the date
// of the first line), NODELIST's first, the others by name. For a folder, the warnings name
// the lists left out of the choice because they could not be read.
Result<std::vector<InputText>> readNodelists(const std::string& path);

}  // namespace compile
