#pragma once
// How long a test waits for what it checks before it gives up.

#include <chrono>

// A wait polls its condition and ends as soon as it holds, so a quiet machine
// never waits this long; a machine busy with other builds (several runnable
// processes a core) gives a test a small share of a core, and a step that
// takes a second when quiet can take many. Only a wait for what should come
// uses it: a check that nothing happens waits a short, fixed time instead.
inline constexpr std::chrono::seconds kPatience{120};
// The same for Qt's waits, which count whole milliseconds in an int.
inline constexpr int kPatienceMs = static_cast<int>(std::chrono::milliseconds(kPatience).count());
