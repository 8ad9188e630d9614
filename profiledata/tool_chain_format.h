#pragma once
// The headers of the tool-chain files, shared by the processing tools that write
// them and by the planning program, which converts a chain between the two
// layouts when it gives one data file's chain to another:
//   single-channel  "TLS3U", chain name (short 8-bit string), byte 16, records
//   multichannel    "BTLS5U", chain name, byte version (1), i32 channel count,
//                   i32 tool count, records
// Older single-channel chains start "TLS_3" (the same layout, values of an
// earlier version) or "TOOLS"; the tools still read them, nothing writes them.

#include <cstdint>

inline constexpr char ToolChainMagic[] = "TLS3U";
inline constexpr uint8_t ToolChainFormat = 16;
inline constexpr char ToolChainFrnMagic[] = "BTLS5U";
inline constexpr uint8_t ToolChainFrnFormat = 1;
inline constexpr char ToolChainOlderMagic[] = "TLS_3";
inline constexpr char ToolChainOldestMagic[] = "TOOLS";
