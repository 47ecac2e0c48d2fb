// The bytes of the deliverables' property list "PIPL" 16000, as the host's format
// prescribes them: what the resource checks of every build compare with.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::test {

// The property list of every plug-in, as the bytes the host's format prescribes: header
// (16-bit 1, 32-bit 0, 32-bit count 3), then 'kind' 'SPEA', 'ivrs' 2 and 'wx86' "PluginMain",
// vendor and keys stored little-endian.
inline const std::vector<std::uint8_t> kPipl = {
    0x01, 0x00, 0,   0,   0,   0,   3,   0,   0,   0,  // header
    'E',  'B',  'D', 'A', 'd', 'n', 'i', 'k', 0,   0,   0, 0, 4,  0, 0, 0, 'A', 'E', 'P', 'S',  //
    'E',  'B',  'D', 'A', 's', 'r', 'v', 'i', 0,   0,   0, 0, 4,  0, 0, 0, 2,   0,   0,   0,    //
    'E',  'B',  'D', 'A', '6', '8', 'x', 'w', 0,   0,   0, 0, 12, 0, 0, 0,                      //
    'P',  'l',  'u', 'g', 'i', 'n', 'M', 'a', 'i', 'n', 0, 0};
// The fragment after the counted properties in QV27_Fissura: 'expt', declared length 20,
// 18 data bytes (1, 12, "none", 0, 16-bit 1).
inline const std::vector<std::uint8_t> kFissuraFragment = {
    'E', 'B', 'D', 'A', 't', 'p', 'x', 'e', 0,   0,   0,   0, 20, 0, 0, 0, 1,
    0,   0,   0,   12,  0,   0,   0,   'n', 'o', 'n', 'e', 0, 0,  0, 0, 1, 0};

}  // namespace qv::test
