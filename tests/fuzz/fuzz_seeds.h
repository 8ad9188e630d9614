#pragma once
// The seed corpus of a fuzz target, as the program's own writer writes it: each
// harness names its seeds and makes their bytes, a selector byte first where
// its input has one. tests/fuzz/seeds/<target>/ holds the same files, and the
// normal suite checks that they are still what the writer writes
// (fuzz_seed_check.h).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>

using TFuzzSeeds = std::map<QString, QByteArray>;

inline QByteArray SelectorSeed(uint8_t selector, const QByteArray& bytes) {
  return QByteArray(1, static_cast<char>(selector)) + bytes;
}
