// The node test of the real binary against a real binkp server (binkd), a port nobody
// listens on, a listener that never answers, and a hostile server of our own: in batch
// (tessary --test) and with the T key in tmux.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/file_text.h"
#include "../support/shell_command.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_files::readFile;
using test_files::writeFile;
using test_shell::run;
using test_shell::shellQuote;

const std::string kTessary = std::string(TESSARY_BINARY_DIR) + "/tessary";
const std::string kCompiler = std::string(TESSARY_BINARY_DIR) + "/tools/compile/tessary-compile";
const std::string kHostile = std::string(TESSARY_SOURCE_DIR) + "/tests/support/hostile_binkp.py";

bool haveCommand(const std::string& name) {
  int code = -1;
  run("command -v " + name + " >/dev/null 2>&1", &code);
  return code == 0;
}

// A socket bound to a free loopback port; closed, it leaves a port nobody listens on.
int boundSocket(int family, uint16_t& port) {
  const int fd = ::socket(family, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_storage storage{};
  socklen_t size = 0;
  if (family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    size = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size = sizeof *a;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), size) != 0) {
    ::close(fd);
    return -1;
  }
  getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &size);
  port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                  : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  return fd;
}

uint16_t freePort() {
  uint16_t port = 0;
  const int fd = boundSocket(AF_INET, port);
  if (fd >= 0) ::close(fd);
  return port;
}

bool hasIpv6Loopback() {
  uint16_t port = 0;
  const int fd = boundSocket(AF_INET6, port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool accepting(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Runs a program in the background, its output into a file; stopped by its PID.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& log) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string path = log.string();
    freopen(path.c_str(), "w", stdout);
    dup2(fileno(stdout), 2);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

class NodeTestEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kTessary) || !fs::exists(kCompiler)) GTEST_SKIP() << "binaries not built";
    if (!haveCommand("binkd")) GTEST_SKIP() << "binkd is not installed (scripts/deps.sh)";
    if (!haveCommand("python3")) GTEST_SKIP() << "python3 is not installed";
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("tsy-bkp-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "tin");
    fs::create_directories(dir_ / "outb");
    ipv6_ = hasIpv6Loopback();

    // binkd: the answering side of 2:281/3 and 2:281/7.
    binkdPort_ = freePort();
    writeFile(dir_ / "binkd.cfg",
              "domain fidonet " + (dir_ / "outb").string() + " 2\n" +
                  "address 2:281/3@fidonet 2:281/7@fidonet\n"
                  "sysname \"Binkd Test System\"\nlocation \"Testville\"\nsysop \"Tess Op\"\n"
                  "nodeinfo 115200,TCP,BINKP\n"
                  "iport " +
                  std::to_string(binkdPort_) + "\n" +
                  // This binkd's listen takes no [::1]; the wildcard on a free port does.
                  "listen *\n"
                  "inbound " +
                  (dir_ / "in").string() + "\ntemp-inbound " + (dir_ / "tin").string() +
                  "\nconlog 5\n");
    binkd_ = spawn({"binkd", "-s", (dir_ / "binkd.cfg").string()}, dir_ / "binkd.log");
    // A listener that never takes the call: the kernel completes the connect, nobody answers.
    silent_ = boundSocket(AF_INET, silentPort_);
    ::listen(silent_, 1);
    closedPort_ = freePort();
    hostile_ = spawn({"python3", kHostile, (dir_ / "ports.txt").string()}, dir_ / "hostile.log");

    const auto end = std::chrono::steady_clock::now() + 10s;
    while ((!accepting(binkdPort_) || !fs::exists(dir_ / "ports.txt")) &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(accepting(binkdPort_)) << readFile(dir_ / "binkd.log");
    ASSERT_TRUE(fs::exists(dir_ / "ports.txt")) << readFile(dir_ / "hostile.log");
    std::istringstream ports(readFile(dir_ / "ports.txt"));
    std::string way;
    uint16_t port = 0;
    while (ports >> way >> port) hostilePorts_[way] = port;

    const std::string b = std::to_string(binkdPort_);
    const std::string v4 = "IBN:127.0.0.1:" + b;
    const std::string both = ipv6_ ? v4 + ",IBN:[::1]:" + b : v4;
    auto hostile = [&](const char* name) {
      return "IBN:127.0.0.1:" + std::to_string(hostilePorts_[name]);
    };
    std::string list =
        ";S Node test list\r\n"
        "Zone,2,Zone_Two,Europe,Zed,49-1-0000,9600,CM\r\n"
        "Host,280,Net_280,Berlin,Hans,49-30-0000,9600,CM\r\n"
        ",100,Home_BBS,Berlin,John_Smith,49-30-1000,33600,CM\r\n"
        "Host,281,Net_281,Hamburg,Hanna,49-40-0000,9600,CM\r\n";
    list += ",3,Binkd_Node,Hamburg,Ines,-Unpublished-,300,CM," + both + "\r\n";
    list += ",4,Wrong_Node,Hamburg,Otto,-Unpublished-,300,CM," + v4 + "\r\n";
    list += ",5,Closed_Node,Hamburg,Otto,-Unpublished-,300,CM,IBN:127.0.0.1:" +
            std::to_string(closedPort_) + "\r\n";
    list += ",6,Silent_Node,Hamburg,Otto,-Unpublished-,300,CM,IBN:127.0.0.1:" +
            std::to_string(silentPort_) + "\r\n";
    list += ",7,Six_Only,Hamburg,Otto,-Unpublished-,300,CM,INO4," + both + "\r\n";
    // A host name, resolved from the hosts file; a name no resolver knows.
    list += ",8,Named_Node,Hamburg,Otto,-Unpublished-,300,CM,IBN:localhost:" + b + "\r\n";
    list += ",17,Nameless,Hamburg,Otto,-Unpublished-,300,CM,IBN:no-such-host.invalid\r\n";
    int node = 10;
    for (const char* name :
         {"oversized", "garbage", "escapes", "trickle", "many", "cut", "empty"}) {
      list += "," + std::to_string(node++) + ",Hostile_" + name +
              ",Nowhere,Evil,-Unpublished-,300,CM," + hostile(name) + "\r\n";
    }
    writeFile(dir_ / "NODELIST.001", list);
    int code = -1;
    const std::string out = run(kCompiler + " --quiet --setup --home 2:280/100 -o " +
                                    shellQuote((dir_ / "db").string()) + " " +
                                    shellQuote((dir_ / "NODELIST.001").string()) + " 2>&1",
                                &code);
    ASSERT_EQ(code, 0) << out;
    socket_ = "tessary-bkp-" + std::to_string(getpid());
  }

  void TearDown() override {
    if (started_) run(tmux() + " kill-server 2>/dev/null");
    stop(binkd_);
    stop(hostile_);
    if (silent_ >= 0) ::close(silent_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // tessary --test ADDRESS without a terminal; the exit code in code. extra: more switches;
  // stderr: where the error output goes.
  std::string test(const std::string& address, int& code, const std::string& extra = "",
                   const std::string& stderrTo = "&1") const {
    return run("unset FDOPT TASK; cd " + shellQuote(dir_.string()) +
                   " && TESSARY_TEST_TIMEOUT=1.5 FD=" + shellQuote((dir_ / "db").string()) + " " +
                   shellQuote(kTessary) + " " + extra + " --test " + address + " </dev/null 2>" +
                   stderrTo,
               &code);
  }

  std::string tmux() const { return "tmux -L " + shellQuote(socket_); }
  std::string screen() const { return run(tmux() + " capture-pane -p -t s"); }
  void send(const std::string& keys) { run(tmux() + " send-keys -t s " + keys); }
  bool waitFor(const std::string& text, bool gone = false) const {
    const auto end = std::chrono::steady_clock::now() + 8s;
    do {
      if ((screen().find(text) != std::string::npos) != gone) return true;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  void startBrowser(const std::string& arguments) {
    const std::string script = "unset FDOPT TASK; cd " + shellQuote(dir_.string()) +
                               " && FD=" + shellQuote((dir_ / "db").string()) + " " +
                               shellQuote(kTessary) + " " + arguments +
                               "; echo EXIT=$? > exit.txt; sleep 600";
    run(tmux() + " kill-server 2>/dev/null");
    int code = -1;
    run(tmux() + " -f /dev/null new-session -d -s s -x 80 -y 25 " + shellQuote(script), &code);
    ASSERT_EQ(code, 0);
    started_ = true;
    run("(while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do sleep 0.2; done; " +
        tmux() + " kill-server) >/dev/null 2>&1 &");
  }

  fs::path dir_;
  bool ipv6_ = false;
  uint16_t binkdPort_ = 0;
  uint16_t silentPort_ = 0;
  uint16_t closedPort_ = 0;
  int silent_ = -1;
  pid_t binkd_ = -1;
  pid_t hostile_ = -1;
  std::map<std::string, uint16_t> hostilePorts_;
  std::string socket_;
  bool started_ = false;
};

TEST_F(NodeTestEndToEnd, BatchOutcomesAgainstBinkdAndDeadPorts) {
  const std::string b = std::to_string(binkdPort_);
  struct Case {
    const char* address;
    int exit;
    std::vector<std::string> shown;
  } cases[] = {
      {"2:281/3",
       0,
       {"binkp  127.0.0.1:" + b, "answers as Binkd Test System (binkd/", "  LOC   Testville",
        "  AKA   2:281/3@fidonet  (listed)", "The node answers with its listed address."}},
      {"2:281/4",
       7,
       {"  presents 2:281/3 but not 2:281/4",
        "The node answers, but not with its listed address."}},
      {"2:281/5", 1, {"  refused", "No binkp way in answered."}},
      {"2:281/6", 1, {"  timed out"}},
      {"2:281/8", 7, {"binkp  localhost:" + b, "  answers as Binkd Test System"}},
      {"2:281/17", 1, {"binkp  no-such-host.invalid:24554  no such host"}},
      {"2:281/9", 1, {"2:281/9 is not listed"}},
      {"2:280/100", 1, {"No Internet way in is listed for 2:280/100"}},
  };
  for (const Case& c : cases) {
    int code = -1;
    const std::string out = test(c.address, code);
    EXPECT_EQ(code, c.exit) << c.address << "\n" << out;
    for (const std::string& text : c.shown) {
      EXPECT_NE(out.find(text), std::string::npos) << c.address << ": " << text << "\n" << out;
    }
  }
  int code = -1;
  EXPECT_NE(test("2:281/?", code).find("needs the address of one node"), std::string::npos);
  EXPECT_EQ(code, 2);
  // We only ever said goodbye: binkd saw no password and no file.
  const std::string log = readFile(dir_ / "binkd.log");
  EXPECT_NE(log.find("rcvd msg ERR connection test only"), std::string::npos) << log;
  EXPECT_NE(log.find("VER Tessary/1.00"), std::string::npos) << log;
  EXPECT_EQ(log.find("PWD"), std::string::npos) << log;
}

// For scripts: one JSON object a way in tried, nothing else on stdout, the same exit codes.
TEST_F(NodeTestEndToEnd, JsonGivesOneObjectPerWayIn) {
  struct Case {
    const char* address;
    int exit;
  } cases[] = {{"2:281/3", 0}, {"2:281/4", 7}, {"2:281/5", 1}, {"2:281/9", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    int code = -1;
    const std::string out = test(c.address, code, "--json", "/dev/null");
    EXPECT_EQ(code, c.exit) << out;
    std::vector<nlohmann::json> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      ASSERT_TRUE(nlohmann::json::accept(line)) << line;
      rows.push_back(nlohmann::json::parse(line));
      EXPECT_EQ(rows.back()["address"], c.address) << line;
    }
    if (std::string(c.address) == "2:281/9") {
      EXPECT_TRUE(rows.empty()) << "not listed is no row: " << out;
      continue;
    }
    ASSERT_FALSE(rows.empty()) << out;
    bool answered = false;
    for (const nlohmann::json& row : rows) {
      EXPECT_EQ(row["protocol"], "binkp") << row.dump();
      if (!row["answered"].get<bool>()) continue;
      answered = true;
      EXPECT_EQ(row["port"], binkdPort_) << row.dump();
      EXPECT_EQ(row["remote"]["SYS"], "Binkd Test System") << row.dump();
      EXPECT_EQ(row["remote"]["LOC"], "Testville") << row.dump();
      EXPECT_EQ(row["presents_listed"], c.exit == 0) << row.dump();
      EXPECT_EQ(row["addresses"][0], "2:281/3@fidonet") << row.dump();
      EXPECT_GE(row["ms"].get<int>(), 0);
    }
    EXPECT_EQ(answered, c.exit != 1) << out;
  }
}

TEST_F(NodeTestEndToEnd, IPv6AndIPv4RowsApartAndINO4SkipsIPv4) {
  if (!ipv6_) GTEST_SKIP() << "no IPv6 loopback on this machine";
  const std::string b = std::to_string(binkdPort_);
  int code = -1;
  std::string out = test("2:281/3", code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("binkp  127.0.0.1:" + b + "  "), std::string::npos) << out;
  EXPECT_NE(out.find("binkp  [::1]:" + b + "  "), std::string::npos) << out;
  EXPECT_NE(out.find("Answer of [::1]:" + b), std::string::npos) << out;
  EXPECT_NE(out.find("Answer of 127.0.0.1:" + b), std::string::npos) << out;

  out = test("2:281/7", code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("binkp  127.0.0.1:" + b + "  not tried: INO4"), std::string::npos) << out;
  EXPECT_EQ(out.find("Answer of 127.0.0.1"), std::string::npos) << out;
  EXPECT_NE(out.find("Answer of [::1]:" + b), std::string::npos) << out;
  // binkd never saw a call from IPv4 for it.
  EXPECT_NE(readFile(dir_ / "binkd.log").find("incoming session with ::1"), std::string::npos);
}

TEST_F(NodeTestEndToEnd, HostileServersEndWithTheirOutcome) {
  struct Case {
    const char* address;
    const char* outcome;
    int exit;
  } cases[] = {
      {"2:281/10", "not binkp: too much before its addresses", 1},
      {"2:281/11", "not binkp (data before the handshake)", 1},
      {"2:281/12", "answers as ?[2J?]0;owned?Evil?[31m BBS (?[5mblink)", 0},
      {"2:281/13", "timed out (after ", 1},
      {"2:281/14", "and 980 more addresses, 1000 in all", 0},
      {"2:281/15", "closed in mid-frame", 1},
      {"2:281/16", "not binkp (an empty frame)", 1},
  };
  for (const Case& c : cases) {
    int code = -1;
    const std::string out = test(c.address, code);
    EXPECT_EQ(code, c.exit) << c.address << "\n" << out;
    EXPECT_NE(out.find(c.outcome), std::string::npos) << c.address << "\n" << out;
    // Not one control byte of theirs reaches the output.
    for (char ch : out) {
      EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F))
          << c.address << ": byte " << static_cast<int>(ch);
    }
    // Nor breaks a script's JSON.
    const std::string json = test(c.address, code, "--json", "/dev/null");
    EXPECT_EQ(code, c.exit) << c.address << "\n" << json;
    std::istringstream in(json);
    int rows = 0;
    for (std::string line; std::getline(in, line); ++rows) {
      EXPECT_TRUE(nlohmann::json::accept(line)) << c.address << ": " << line;
    }
    EXPECT_GT(rows, 0) << c.address;
  }
}

TEST_F(NodeTestEndToEnd, TKeyInTheDetailAndFlagsWindows) {
  ASSERT_NO_FATAL_FAILURE(startBrowser("/CRITERION:2:281/?"));
  ASSERT_TRUE(waitFor(" Nodes in net 2:281 ")) << screen();
  send("Down Tab");
  ASSERT_TRUE(waitFor("T-Test")) << screen();
  send("T");
  ASSERT_TRUE(waitFor(" Test of 2:281/3 ")) << screen();
  ASSERT_TRUE(waitFor("The node answers with its listed address.")) << screen();
  const std::string s = screen();
  EXPECT_NE(s.find("answers as Binkd Test System"), std::string::npos) << s;
  EXPECT_NE(s.find("127.0.0.1:" + std::to_string(binkdPort_)), std::string::npos) << s;
  send("Escape");
  ASSERT_TRUE(waitFor(" Test of ", true)) << screen();
  EXPECT_NE(screen().find("T-Test"), std::string::npos);

  // From the flags window too; a listener that never answers is left with Esc at once.
  send("F");
  ASSERT_TRUE(waitFor(" Flags of 2:281/3 ")) << screen();
  send("t");
  ASSERT_TRUE(waitFor("The node answers with its listed address.")) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor(" Test of ", true)) << screen();
  EXPECT_NE(screen().find(" Flags of 2:281/3 "), std::string::npos) << screen();
}

// A script that stops a test of a node that never answers: the run ends at once, as a
// lookup does, and its busy file goes with it.
TEST_F(NodeTestEndToEnd, QuitSignalEndsABatchTestAtOnce) {
  const fs::path log = dir_ / "test.log";
  const pid_t pid = spawn({"env", "FD=" + (dir_ / "db").string(), "TESSARY_TEST_TIMEOUT=60",
                           kTessary, "--test", "2:281/6"},
                          log);
  ASSERT_GT(pid, 0);
  auto busyFiles = [&] {
    int n = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "db")) {
      n += e.path().filename().string().ends_with(".BSY") ? 1 : 0;
    }
    return n;
  };
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (readFile(log).find("Test of 2:281/6") == std::string::npos &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_NE(readFile(log).find("Test of 2:281/6"), std::string::npos) << readFile(log);
  EXPECT_EQ(busyFiles(), 1);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the test went on after SIGTERM: " << readFile(log);
    }
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << readFile(log);
  EXPECT_EQ(busyFiles(), 0);
}

TEST_F(NodeTestEndToEnd, EscLeavesATestThatWaitsForASilentNode) {
  ASSERT_NO_FATAL_FAILURE(startBrowser("/CRITERION:2:281/?"));
  ASSERT_TRUE(waitFor("Silent")) << screen();
  // Net entry, 3, 4, 5, 6.
  send("Down Down Down Down Tab");
  ASSERT_TRUE(waitFor(" 2:281/6 ")) << screen();
  send("T");
  ASSERT_TRUE(waitFor(" Test of 2:281/6 ")) << screen();
  EXPECT_NE(screen().find("Testing ..."), std::string::npos) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor(" Test of ", true)) << screen();
  EXPECT_EQ(screen().find("timed out"), std::string::npos) << screen();
}

}  // namespace
