// What the answering side of a session may send before its addresses, good and hostile.
#include "binkp/frame_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using binkp::HandshakeReader;
using binkp::ReadState;

using Bytes = std::vector<uint8_t>;

Bytes frame(uint8_t command, const std::string& argument) {
  return binkp::commandFrame(command, argument);
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes raw(std::initializer_list<int> bytes) {
  Bytes b;
  for (int v : bytes) b.push_back(static_cast<uint8_t>(v));
  return b;
}

const Bytes kGoodAnswer =
    join({frame(binkp::kNul, "OPT CRAM-MD5-0123"), frame(binkp::kNul, "SYS Some BBS"),
          frame(binkp::kNul, "ZYZ Some Body"), frame(binkp::kNul, "VER mailer/1.0 binkp/1.1"),
          frame(binkp::kAdr, "2:280/5@fidonet  2:280/6.1@fidonet")});

TEST(HandshakeReader, ReadsTheTextsAndAddressesWhateverTheCuts) {
  for (size_t piece = 1; piece <= kGoodAnswer.size(); ++piece) {
    HandshakeReader reader;
    for (size_t at = 0; at < kGoodAnswer.size(); at += piece) {
      const size_t n = std::min(piece, kGoodAnswer.size() - at);
      reader.feed(std::span<const uint8_t>(kGoodAnswer).subspan(at, n));
    }
    ASSERT_EQ(reader.state(), ReadState::kAddressed) << "pieces of " << piece;
    EXPECT_EQ(reader.remote().value("SYS"), "Some BBS");
    EXPECT_EQ(reader.remote().value("VER"), "mailer/1.0 binkp/1.1");
    EXPECT_EQ(reader.remote().value("LOC"), "");
    EXPECT_EQ(reader.remote().addresses,
              (std::vector<std::string>{"2:280/5@fidonet", "2:280/6.1@fidonet"}));
    EXPECT_FALSE(reader.inFrame());
  }
}

TEST(HandshakeReader, EndsEveryHostileStreamWithAClearState) {
  std::string many;
  for (int i = 0; i < 300; ++i) many += "NUL filler " + std::to_string(i) + ";";
  Bytes tooMany;
  for (int i = 0; i < 400; ++i) {
    const Bytes f = frame(binkp::kNul, "X " + std::string(10, 'x'));
    tooMany.insert(tooMany.end(), f.begin(), f.end());
  }
  struct Case {
    const char* what;
    Bytes bytes;
    ReadState state;
    const char* detail;  // part of it
  } cases[] = {
      {"a data block first", raw({0x00, 0x03, 'a', 'b', 'c'}), ReadState::kNotBinkp, "data"},
      {"text that is no frame", Bytes{'H', 'T', 'T', 'P', '/'}, ReadState::kNotBinkp, "data"},
      {"a length of 0", raw({0x80, 0x00}), ReadState::kNotBinkp, "empty"},
      {"a command no version knows", raw({0x80, 0x02, 0x63, 'x'}), ReadState::kNotBinkp, "unknown"},
      // A 32 KB text frame is refused on its first byte, before it is read.
      {"an oversized frame", raw({0xFF, 0xFF, 0x00, 'S', 'Y', 'S'}), ReadState::kTooMuch, "32767"},
      {"many frames past 4 KB", tooMany, ReadState::kTooMuch, "4096"},
      {"M_ERR", frame(binkp::kErr, "go away"), ReadState::kRemoteError, "go away"},
      {"M_BSY", frame(binkp::kBsy, "too many\x1b[2J"), ReadState::kRemoteBusy, "too many?[2J"},
  };
  for (const Case& c : cases) {
    HandshakeReader reader;
    reader.feed(c.bytes);
    EXPECT_EQ(reader.state(), c.state) << c.what;
    EXPECT_NE(reader.detail().find(c.detail), std::string::npos)
        << c.what << ": " << reader.detail();
    EXPECT_LE(reader.bytesTaken(), binkp::kHandshakeBudget) << c.what;
    // Nothing is taken once the state is settled.
    const size_t taken = reader.bytesTaken();
    reader.feed(kGoodAnswer);
    EXPECT_EQ(reader.bytesTaken(), taken) << c.what;
    EXPECT_EQ(reader.state(), c.state) << c.what;
  }
}

TEST(HandshakeReader, KeepsStrangersTextsPrintable) {
  HandshakeReader reader;
  reader.feed(join({frame(binkp::kNul, "SYS \x1b]0;owned\x07\x1b[2JEvil\r\n\xE4"),
                    frame(binkp::kAdr, "2:1/1\x1b[31m")}));
  ASSERT_EQ(reader.state(), ReadState::kAddressed);
  EXPECT_EQ(reader.remote().value("SYS"), "?]0;owned??[2JEvil???");
  EXPECT_EQ(reader.remote().addresses, (std::vector<std::string>{"2:1/1?[31m"}));
}

TEST(HandshakeReader, TellsACutFrameFromAClosedOne) {
  HandshakeReader reader;
  const Bytes sys = frame(binkp::kNul, "SYS x");
  reader.feed(sys);
  EXPECT_FALSE(reader.inFrame());
  reader.feed(raw({0x80}));
  EXPECT_TRUE(reader.inFrame());
  reader.feed(raw({0x05, 0x00, 'S'}));
  EXPECT_TRUE(reader.inFrame());
  EXPECT_EQ(reader.state(), ReadState::kMore);
}

TEST(HandshakeReader, ShowsTheFirstTwentyOfAThousandAddresses) {
  // Past the 4 KB the texts before it may take: an address frame gets a whole frame.
  std::string addresses;
  for (int i = 1; i <= 1000; ++i) addresses += "2:5020/" + std::to_string(i) + "@fidonet ";
  HandshakeReader reader;
  reader.feed(join({frame(binkp::kNul, "SYS Big Hub"), frame(binkp::kAdr, addresses)}));
  ASSERT_EQ(reader.state(), ReadState::kAddressed);
  EXPECT_EQ(reader.remote().addressCount, 1000u);
  ASSERT_EQ(reader.remote().addresses.size(), binkp::kShownAddresses);
  EXPECT_EQ(reader.remote().addresses.back(), "2:5020/20@fidonet");
}

TEST(CommandFrame, LengthInFifteenBitsAndCut) {
  EXPECT_EQ(frame(binkp::kOk, ""), raw({0x80, 0x01, 0x04}));
  const Bytes f = frame(binkp::kNul, std::string(300, 'a'));
  EXPECT_EQ(f[0], 0x81);
  EXPECT_EQ(f[1], 0x2D);  // 301
  EXPECT_EQ(f.size(), 303u);
  const Bytes longest = frame(binkp::kNul, std::string(40000, 'a'));
  EXPECT_EQ(longest[0], 0xFF);
  EXPECT_EQ(longest[1], 0xFF);
  EXPECT_EQ(longest.size(), 2u + 0x7FFF);
}

TEST(ParseAddress, TakesTheFormsMailersSend) {
  using binkp::FtnAddress;
  struct Case {
    const char* text;
    std::optional<FtnAddress> address;
  } cases[] = {
      {"2:280/5", FtnAddress{2, 280, 5, 0}},
      {"2:280/5.7@fidonet", FtnAddress{2, 280, 5, 7}},
      {"65535:65535/65535.65535", FtnAddress{65535, 65535, 65535, 65535}},
      {"2:280/65536", std::nullopt},
      {"2:280", std::nullopt},
      {"280/5", std::nullopt},
      {"2:/5", std::nullopt},
      {"2:280/5.", std::nullopt},
      {"a:b/c", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(binkp::parseAddress(c.text), c.address) << c.text;
}

}  // namespace
