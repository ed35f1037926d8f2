#include "browser/flag_meanings.h"

#include <array>

namespace browser {
namespace {

constexpr std::array kMeanings{
    // Operating condition
    FlagMeaning{"CM", "accepts mail 24 hours a day"},
    FlagMeaning{"ICM", "accepts mail 24 hours a day over the Internet only"},
    FlagMeaning{"MO", "mail only: no human callers"},
    FlagMeaning{"LO", "accepts calls only from listed nodes"},
    // Internet
    FlagMeaning{"INA", "default host of the Internet flags without a host"},
    FlagMeaning{"IP", "some Internet service (older lists)"},
    FlagMeaning{"INO4", "accepts no incoming IPv4 connections: reach it over IPv6 only"},
    FlagMeaning{"IEM", "e-mail address of the system"},
    FlagMeaning{"IMI", "mail in Internet messages (FTN over e-mail)"},
    FlagMeaning{"ITX", "TransX encoded e-mail"},
    FlagMeaning{"IUC", "uuencoded e-mail"},
    FlagMeaning{"ISE", "SEAdog-style e-mail"},
    // File and update requests
    FlagMeaning{"XA", "file and update requests, Bark and WaZOO"},
    FlagMeaning{"XB", "Bark file and update requests, WaZOO file requests"},
    FlagMeaning{"XC", "Bark file requests, WaZOO file and update requests"},
    FlagMeaning{"XP", "Bark file and update requests"},
    FlagMeaning{"XR", "Bark and WaZOO file requests"},
    FlagMeaning{"XW", "WaZOO file requests"},
    FlagMeaning{"XX", "WaZOO file and update requests"},
    // Modems and error correction
    FlagMeaning{"V21", "modem: V.21"},
    FlagMeaning{"V22", "modem: V.22"},
    FlagMeaning{"V29", "modem: V.29"},
    FlagMeaning{"V32", "modem: V.32"},
    FlagMeaning{"V32B", "modem: V.32bis"},
    FlagMeaning{"V32T", "modem: V.32terbo"},
    FlagMeaning{"V33", "modem: V.33"},
    FlagMeaning{"V34", "modem: V.34"},
    FlagMeaning{"V90C", "modem: V.90 client"},
    FlagMeaning{"V90S", "modem: V.90 server"},
    FlagMeaning{"X2C", "modem: x2 client"},
    FlagMeaning{"X2S", "modem: x2 server"},
    FlagMeaning{"V42", "LAP-M error correction (V.42)"},
    FlagMeaning{"V42B", "V.42bis compression"},
    FlagMeaning{"MNP", "MNP error correction"},
    FlagMeaning{"H96", "modem: Hayes V9600"},
    FlagMeaning{"HST", "modem: USR HST"},
    FlagMeaning{"H14", "modem: USR HST 14,400"},
    FlagMeaning{"H16", "modem: USR HST 16,800"},
    FlagMeaning{"MAX", "modem: Microcom AX/96xx"},
    FlagMeaning{"PEP", "modem: PEP"},
    FlagMeaning{"CSP", "modem: CSP"},
    FlagMeaning{"ZYX", "modem: ZyXEL"},
    FlagMeaning{"Z19", "modem: ZyXEL 19,200"},
    FlagMeaning{"VFC", "modem: V.Fast Class"},
    FlagMeaning{"ISDN", "ISDN"},
    FlagMeaning{"X75", "ISDN: X.75"},
    FlagMeaning{"V110L", "ISDN: V.110L"},
    FlagMeaning{"V110H", "ISDN: V.110H"},
    FlagMeaning{"V120L", "ISDN: V.120L"},
    FlagMeaning{"V120H", "ISDN: V.120H"},
    // Others
    FlagMeaning{"PING", "answers PING and TRACE messages"},
    FlagMeaning{"ENC", "accepts encrypted mail"},
    FlagMeaning{"NC", "net coordinator"},
    FlagMeaning{"NEC", "net echomail coordinator"},
    FlagMeaning{"REC", "region echomail coordinator"},
    FlagMeaning{"ZEC", "zone echomail coordinator"},
    FlagMeaning{"K12", "carries K12Net"},
    FlagMeaning{"U", "the flags after it are user flags"},
};

constexpr std::array kProtocols{
    InternetProtocol{"IBN", "binkp", "BinkP over the Internet", 24554},
    InternetProtocol{"IFC", "ifcico", "EMSI over raw TCP (ifcico)", 60179},
    InternetProtocol{"ITN", "telnet", "telnet", 23},
    InternetProtocol{"IVM", "vmodem", "VModem", 3141},
    InternetProtocol{"IFT", "ftp", "FTP", 21},
};

}  // namespace

std::span<const FlagMeaning> flagMeanings() { return kMeanings; }
std::span<const InternetProtocol> internetProtocols() { return kProtocols; }

}  // namespace browser
