#pragma once
// A unit whose GPS receiver walks north: trace number k (counted from 1) carries
// a GGA sentence of the point (k - 1) x StepM metres north of the start, so the
// first trace and the ping answer hold the start itself. Fix quality 1, eight
// satellites, a checksum that matches; one second between fixes.

#include "tests/support/radarsim/sim_engine.h"

#include <cstdint>
#include <string>

namespace radarsim {

struct TGpsWalk {
  double LatitudeDeg = 0;   // the start, decimal degrees, south negative
  double LongitudeDeg = 0;  // west negative
  double StepM = 1;         // north per trace
};

// The "*hh" checksum of a sentence: XOR of the characters between '$' and '*'
// (the whole text when it has neither).
std::string NmeaChecksum(const std::string& sentence);

// "$GPGGA,hhmmss,ddmm.mmmmmm,N|S,dddmm.mmmmmm,E|W,1,08,0.9,545.4,M,46.9,M,,*hh".
std::string GgaSentence(double latitudeDeg, double longitudeDeg, uint32_t secondOfDay);

// The sentence of trace `index` (from 1) of the walk.
std::string GpsWalkSentence(const TGpsWalk& walk, uint32_t index);

// The unit walks: each trace its sentence of the walk, the ping answer and the
// GPS query the start.
void ApplyGpsWalk(TSimConfig& config, const TGpsWalk& walk);

// "LAT,LON,STEP" of the program's --gps-walk; false for anything else (three
// numbers, latitude within +-90, longitude within +-180).
bool ParseGpsWalk(const std::string& text, TGpsWalk& walk);

}  // namespace radarsim
