#pragma once
// NETWORKS, our own text file beside the database: one line a network of the lists it was
// compiled from, the mailer ignores it. ';' starts a comment line; lines end in CR LF (a
// bare LF is read too); the fields are separated by '|':
//
//   fidonet|FidoNet|1,2,3,4,5,6|NODELIST.362|362|binkp.net
//   fsxnet|fsxNet|21|FSXNET.233|233|
//
// domain (lower case, at most 8 characters, as 5D addresses write it), name, the zones it
// holds (ascending, comma-separated), the list's file name and day number (either may be
// empty), the DNS root of its nodes' host names (empty when none is known).
#include <cstddef>

namespace nodelist::format::networks_file {

inline constexpr const char* kName = "NETWORKS";
inline constexpr char kSeparator = '|';
inline constexpr char kZoneSeparator = ',';
inline constexpr std::size_t kDomainChars = 8;

// The fields of a line, in order.
inline constexpr std::size_t kDomain = 0;
inline constexpr std::size_t kNetworkName = 1;
inline constexpr std::size_t kZones = 2;
inline constexpr std::size_t kListFile = 3;
inline constexpr std::size_t kDay = 4;
inline constexpr std::size_t kDnsRoot = 5;
inline constexpr std::size_t kFields = 6;

// A file bigger than this is not ours: 65536 zones' worth of lines stay far below it.
inline constexpr std::size_t kMaxBytes = 1 << 20;

}  // namespace nodelist::format::networks_file
