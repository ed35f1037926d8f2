// Makes the fuzz targets' seed inputs from the sample files and the database compiled from
// them: seed_maker SAMPLE_SOURCES COMPILED_SAMPLE OUT. One folder per target under OUT.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../support/zip_writer.h"
#include "compiler.h"
#include "nodediff.h"
#include "nodelist/format/index_file.h"
#include "nodelist/format/record_file.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;

namespace format = nodelist::format;
constexpr std::size_t kNodePage = format::node_entry::kPageSize;
constexpr std::size_t kNodeEntry = format::node_entry::kSize;
const Bytes kMarker = "\n@@@@\n";

bool failed = false;

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "seed_maker: cannot read %s\n", path.c_str());
    failed = true;
  }
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeSeed(const fs::path& out, const std::string& target, const std::string& name,
               const Bytes& bytes) {
  fs::create_directories(out / target);
  std::ofstream(out / target / name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

uint32_t le32(const Bytes& b, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

void putLe32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
}

// The offsets of up to 32 records of one storage that the compiled index names.
std::vector<uint32_t> recordOffsets(const Bytes& fdx, uint8_t storage) {
  std::vector<uint32_t> offsets;
  for (std::size_t p = 1; p < fdx.size() / kNodePage; ++p) {
    const std::size_t base = p * kNodePage;
    const auto count = static_cast<uint8_t>(fdx[base + format::index_page::kCount.offset]);
    constexpr std::size_t kFull = format::index_page::kMaxEntries;
    for (std::size_t e = 0; e < count && e < kFull && offsets.size() < kFull; ++e) {
      const format::RecordRef ref(le32(fdx, base + format::index_page::kEntriesOffset +
                                                e * kNodeEntry +
                                                format::node_entry::kRecordRef.offset));
      if (ref.storage() == storage) offsets.push_back(ref.offset());
    }
  }
  return offsets;
}

// A pull-down definition section: 38-byte header, then text and help records.
void appendSection(Bytes& file, const std::string& name, uint8_t textLength, uint8_t helpLength,
                   const std::vector<std::pair<std::string, std::string>>& entries) {
  Bytes header(38, '\0');
  header.replace(0, name.size(), name);
  header[30] = 2;  // entry column
  header[32] = 1;  // first row
  header[34] = static_cast<char>(textLength);
  header[35] = static_cast<char>(helpLength);
  header[36] = static_cast<char>(entries.size());
  file += header;
  for (const auto& [text, help] : entries) {
    file += text.substr(0, textLength) +
            Bytes(textLength - std::min<std::size_t>(text.size(), textLength), '\0');
    file += help.substr(0, helpLength) +
            Bytes(helpLength - std::min<std::size_t>(help.size(), helpLength), '\0');
  }
}

// Compiles the start of the sample nodelist (and the control file) with few entries per page:
// small files with deep trees, where shared and revisited pages are a few mutations away.
fs::path compileSmall(const fs::path& sources, const fs::path& work) {
  fs::create_directories(work);
  const Bytes nodelist = readFile(sources / "NODELIST.350");
  std::size_t cut = 0;
  for (int lines = 0; lines < 20 && cut != Bytes::npos; ++lines) cut = nodelist.find('\n', cut + 1);
  // A list shorter than 20 lines is taken whole.
  std::ofstream(work / "NODELIST.350", std::ios::binary)
      .write(nodelist.data(), static_cast<std::streamsize>(std::min(cut, nodelist.size())));
  fs::path db = work / "db";
  std::ostringstream messages;
  const int code = runCompiler(
      {"tessary-compile", (work / "NODELIST.350").string(), "-o", db.string(), "--phone",
       (sources / "phone.ctl").string(), "--country", "49", "--page-entries", "3", "--quiet",
       // The first 20 lines are not the text the first line's CRC is for.
       "--ignore-crc"},
      messages, messages);
  if (code != 0) {
    std::fprintf(stderr, "seed_maker: the small compile failed: %s\n", messages.str().c_str());
    failed = true;
  }
  return db;
}

// A difference file that turns the sample into next week's list: a new first line with the
// CRC of the rest, one line deleted and one added.
std::pair<Bytes, Bytes> nextWeek(const Bytes& list) {
  std::vector<Bytes> lines;
  Bytes body = list.substr(0, list.find('\x1A'));
  for (std::size_t at = 0; at < body.size();) {
    std::size_t end = body.find("\r\n", at);
    if (end == Bytes::npos) end = body.size();
    lines.push_back(body.substr(at, end - at));
    at = end + 2;
  }
  const std::size_t dropped = lines.size() / 2;
  const Bytes added = ",9999,Seed_Diff_System,Harbour_Town,Sy_Op,-Unpublished-,9600,CM";
  Bytes rest;
  for (std::size_t i = 1; i < lines.size(); ++i) rest += (i == dropped ? added : lines[i]) + "\r\n";
  Bytes first = lines[0].substr(0, lines[0].rfind(':'));
  const std::size_t day = first.find("350");
  if (day != Bytes::npos) first.replace(day, 3, "357");
  char crc[16];
  std::snprintf(crc, sizeof crc, ": %05u", static_cast<unsigned>(compile::nodelistCrc(rest)));
  first += crc;
  Bytes diff = lines[0] + "\r\nD1\r\nA1\r\n" + first + "\r\n";
  diff += "C" + std::to_string(dropped - 1) + "\r\nD1\r\nA1\r\n" + added + "\r\n";
  diff += "C" + std::to_string(lines.size() - dropped - 1) + "\r\n";
  const compile::Result<std::string> updated = compile::applyNodediff(list, diff);
  if (!updated) {
    std::fprintf(stderr, "seed_maker: the sample difference file does not apply: %s\n",
                 updated.error().c_str());
    return {diff, ""};
  }
  return {diff, updated.value()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: seed_maker SAMPLE_SOURCES COMPILED_SAMPLE OUT\n");
    return 2;
  }
  const fs::path sources = argv[1], db = argv[2], out = argv[3];
  fs::remove_all(out);

  const Bytes nodelist = readFile(sources / "NODELIST.350");
  const Bytes points = readFile(sources / "points.lst");
  const Bytes priv = readFile(sources / "private.pvt");
  const Bytes nodes = readFile(sources / "nodes.txt");
  const Bytes phone = readFile(sources / "phone.ctl");
  const Bytes fdx = readFile(db / "NODELIST.FDX");

  writeSeed(out, "node_index", "sample", fdx);
  writeSeed(out, "user_index", "sample", readFile(db / "USERLIST.FDX"));
  writeSeed(out, "phone_table", "sample",
            readFile(db / "PHONE.FDX") + kMarker + readFile(db / "PHONE.FDA"));
  writeSeed(out, "setup_fd", "sample", readFile(db / "SETUP.FD"));
  writeSeed(out, "networks_file", "sample", readFile(db / "NETWORKS"));
  writeSeed(out, "networks_file", "three",
            "; Networks of this database: domain|name|zones|list file|day|DNS root\r\n"
            "fidonet|FidoNet|1,2,3,4,5,6|NODELIST.362|362|binkp.net\r\n"
            "fsxnet|fsxNet|21|FSXNET.233|233|\r\n"
            "aminet|AmigaNet|39,40|AMINET.233||\n");
  writeSeed(out, "compile_history", "sample", readFile(db / "HISTORY"));
  writeSeed(out, "history_file", "sample", readFile(db / "HISTORY"));
  const fs::path small = compileSmall(sources, out / "work");
  writeSeed(out, "node_index", "small", readFile(small / "NODELIST.FDX"));
  writeSeed(out, "user_index", "small", readFile(small / "USERLIST.FDX"));
  writeSeed(out, "phone_table", "small",
            readFile(small / "PHONE.FDX") + kMarker + readFile(small / "PHONE.FDA"));
  fs::remove_all(out / "work");

  struct Storage {
    uint8_t code;
    const char* file;
  } storages[] = {{format::storage::kNodelist, "NODELIST.350"},
                  {format::storage::kNodeData, "FDNODE.FDA"},
                  {format::storage::kNetList, "FDNET.PVT"},
                  {format::storage::kPointList, "FDPOINT.PVT"}};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::vector<uint32_t> offsets = recordOffsets(fdx, storages[i].code);
    for (uint8_t layout : {uint8_t{0}, uint8_t{4}}) {
      Bytes seed;
      seed += static_cast<char>(i | layout);
      seed += static_cast<char>(offsets.size());
      for (uint32_t o : offsets) putLe32(seed, o);
      seed += readFile(db / storages[i].file);
      writeSeed(out, "node_records", std::string(storages[i].file) + (layout ? ".old" : ""), seed);
    }
  }

  writeSeed(out, "compile_list", "nodelist", Bytes(1, '\0') + nodelist);
  writeSeed(out, "compile_list", "points", Bytes(1, '\3') + points);
  writeSeed(out, "compile_list", "private", Bytes(1, '\2') + priv);
  writeSeed(out, "compile_control", "phone", phone);
  writeSeed(out, "compile_nodes", "nodes", Bytes(1, '\1') + nodes);
  writeSeed(out, "compile_nodes", "nodes.old", Bytes(1, '\0') + nodes);
  // The whole sample, and a short one that keeps each compile quick.
  const Bytes rest = kMarker + points + kMarker + priv + kMarker + nodes + kMarker + phone;
  writeSeed(out, "compile_walk", "sample", nodelist + rest);
  writeSeed(out, "compile_walk", "short", nodelist.substr(0, nodelist.find('\n', 3000) + 1) + rest);

  const auto [diff, updated] = nextWeek(nodelist);
  writeSeed(out, "compile_diff", "sample", nodelist + kMarker + diff);
  writeSeed(out, "compile_diff", "twice", updated + kMarker + diff);
  writeSeed(out, "compile_zip", "nodelist",
            Bytes(1, '\0') + test_zip::zipOf({{"NODELIST.350", nodelist}}));
  writeSeed(out, "compile_zip", "stored",
            Bytes(1, '\4') + test_zip::zipOf({{"NODELIST.350", nodelist.substr(0, 4000)}}, false));
  writeSeed(out, "compile_zip", "both",
            Bytes(1, '\1') + test_zip::zipOf({{"NODELIST.350", priv}, {"NODEDIFF.357", diff}}));
  writeSeed(out, "compile_zip", "points",
            Bytes(1, '\2') + test_zip::zipOf({{"POINTS.LST", points}}));

  Bytes menu;
  appendSection(menu, "File", 16, 40, {{"Open", "Open a ^nodelist^"}, {"Quit", "Leave"}});
  appendSection(menu, "Find", 24, 60,
                {{"Address", "Find a node by its address"},
                 {"Sysop", "Find a system operator"},
                 {"Phone", "Cost and dial string"}});
  writeSeed(out, "menu_file", "sample", menu);

  // Cut counts and piece lengths first, then the bytes a terminal sends.
  writeSeed(out, "input_parser", "keys",
            "\x03\x02\x05\x01"
            "\x1b[A\x1b[1;5B\x1bOPab\xc3\xa4\r\t");
  writeSeed(out, "input_parser", "mouse",
            "\x02\x04\x03"
            "\x1b[<0;10;5M\x1b[<2;3;4m\x1b[M #!");
  writeSeed(out, "input_parser", "lone", "\x01\x01\x1b\x1b[24~\x1b\x1b[H");

  // What an answering mailer sends before its addresses, with the cuts first as above.
  auto command = [](uint8_t id, const std::string& argument) {
    const std::size_t length = argument.size() + 1;
    return Bytes{static_cast<char>(0x80 | (length >> 8)), static_cast<char>(length & 0xFF),
                 static_cast<char>(id)} +
           argument;
  };
  writeSeed(out, "binkp_frames", "answer",
            "\x02\x03\x07" + command(0, "OPT CRAM-MD5-0123456789abcdef") +
                command(0, "SYS Some BBS") + command(0, "ZYZ Some Body") +
                command(0, "LOC Somewhere") + command(0, "TIME Sun, 3 Jan 2027 00:00:00 +0000") +
                command(0, "VER mailer/1.0 binkp/1.1") +
                command(1, "2:280/5@fidonet 2:280/6.1@fidonet"));
  std::string many;
  for (int i = 1; i <= 100; ++i) many += "2:5020/" + std::to_string(i) + "@fidonet ";
  writeSeed(out, "binkp_frames", "many", Bytes(1, '\0') + command(0, "SYS Hub") + command(1, many));
  writeSeed(out, "binkp_frames", "refused", "\x01\x01" + command(7, "Bad password"));
  return failed ? 1 : 0;
}
