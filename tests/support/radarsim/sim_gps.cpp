/*
 * Produces the position sentences of a simulated receiver that moves along a meridian.
 * ParseGpsWalk reads a walk from text, and ApplyGpsWalk installs it in a configuration as a
 * function of the trace number. GpsWalkSentence turns that number into a latitude and a time,
 * which GgaSentence formats and closes with NmeaChecksum.
 */
#include "tests/support/radarsim/sim_gps.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace radarsim {

namespace {

// Metres along a meridian per degree of latitude, on a sphere of the WGS84
// equatorial radius: near enough for a walk of some hundred metres.
constexpr double kMetresPerDegree = 6378137.0 * std::numbers::pi / 180.0;
constexpr uint32_t kStartSecond = 12 * 3600 + 35 * 60 + 19;

// "ddmm.mmmmmm" (or "dddmm.mmmmmm" with three degree digits) and the hemisphere.
std::string Coordinate(double degrees, int degreeDigits, char positive, char negative) {
  const char hemisphere = degrees < 0 ? negative : positive;
  // In millionths of a minute, so that a minute never rounds up to 60.
  const long long micro = std::llround(std::fabs(degrees) * 60.0 * 1e6);
  // 48.1173 degrees are 2887038000 millionths of a minute: 48 whole degrees and 7038000 left,
  // printed as 4807.038000.
  const long long whole = micro / 60000000;
  const long long minuteMicro = micro % 60000000;
  char text[40];
  std::snprintf(text, sizeof text, "%0*lld%02lld.%06lld,%c", degreeDigits, whole, minuteMicro / 1000000,
                minuteMicro % 1000000, hemisphere);
  return text;
}

}  // namespace

std::string NmeaChecksum(const std::string& sentence) {
  size_t begin = sentence.empty() || sentence[0] != '$' ? 0 : 1;
  const size_t end = sentence.find('*', begin);
  unsigned sum = 0;
  // Without a '*', end is npos, which i never reaches, so the sum runs to the end of the text.
  for (size_t i = begin; i < sentence.size() && i != end; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
  char text[4];
  std::snprintf(text, sizeof text, "*%02X", sum & 0xFF);
  return text;
}

std::string GgaSentence(double latitudeDeg, double longitudeDeg, uint32_t secondOfDay) {
  // Wraps at midnight, which also keeps the hour to two digits so the time fits its eight-byte
  // buffer.
  secondOfDay %= 24 * 3600;
  char time[8];
  std::snprintf(time, sizeof time, "%02u%02u%02u", secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
  const std::string body = std::string("$GPGGA,") + time + ',' + Coordinate(latitudeDeg, 2, 'N', 'S') + ',' +
                           Coordinate(longitudeDeg, 3, 'E', 'W') + ",1,08,0.9,545.4,M,46.9,M,,";
  return body + NmeaChecksum(body);
}

std::string GpsWalkSentence(const TGpsWalk& walk, uint32_t index) {
  // Index 0 counts as the start too, instead of wrapping below zero.
  const uint32_t step = index > 0 ? index - 1 : 0;
  const double north = walk.StepM * static_cast<double>(step) / kMetresPerDegree;
  return GgaSentence(walk.LatitudeDeg + north, walk.LongitudeDeg, kStartSecond + step);
}

void ApplyGpsWalk(TSimConfig& config, const TGpsWalk& walk) {
  config.Nmea = GpsWalkSentence(walk, 1);
  config.GpsText = config.Nmea;
  // Captures a copy, so the function does not depend on the caller's walk staying alive.
  config.NmeaOf = [walk](uint32_t index) { return GpsWalkSentence(walk, index); };
}

bool ParseGpsWalk(const std::string& text, TGpsWalk& walk) {
  double values[3];
  const char* at = text.c_str();
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    values[i] = std::strtod(at, &end);
    // Refuses a missing number, and the inf and nan that strtod accepts.
    if (end == at || !std::isfinite(values[i])) return false;
    if (i < 2 && *end != ',') return false;
    if (i == 2 && *end != '\0') return false;
    at = end + 1;
  }
  if (std::fabs(values[0]) > 90 || std::fabs(values[1]) > 180) return false;
  // Assigned only after every check, so a refused text leaves walk unchanged.
  walk = {values[0], values[1], values[2]};
  return true;
}

}  // namespace radarsim
