#pragma once
// A FidoNet address. A zone is indexed as zone:zone/0.0, a net as zone:net/0.0, a node as
// zone:net/node.0.
#include <cstdint>

struct AKA {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;

  friend bool operator==(const AKA&, const AKA&) = default;
};
