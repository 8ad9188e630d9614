#pragma once
// Reading enhanced metafiles back in tests: the records a file holds, the
// framing every file must have, and the drawing as an independent converter
// (emf2svg-conv) turns it into SVG, checked by an XML checker (xmllint). A
// missing tool fails the test that needs it; it is never skipped.

#include "platform/ui/control_types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace emf_checks {

// One record of a file: its type and where its bytes are.
struct TRecordView {
  uint32_t Type = 0;
  uint32_t Offset = 0;
  uint32_t Size = 0;
};

uint32_t U32At(const QByteArray& b, qsizetype at);
int32_t I32At(const QByteArray& b, qsizetype at);
int16_t I16At(const QByteArray& b, qsizetype at);

// Walks the records by their sizes; a size that is not a positive multiple of
// four or that runs past the end fails the test.
std::vector<TRecordView> Records(const QByteArray& file);
std::vector<TRecordView> OfType(const QByteArray& file, uint32_t type);

// The handle a creating record names; 0 for other records.
uint32_t CreatedHandle(const QByteArray& file, const TRecordView& r);

// The framing every file must have: the header first with its signature and
// exact counts, the description, the end record last.
void ExpectWellFormed(const QByteArray& file, const QString& description);

// The path of an installed program; empty (and the test failed) when missing.
QString Tool(const char* name);

// Converts the file with emf2svg-conv and checks the result with xmllint; the
// SVG's text, empty when either tool failed (which fails the test).
QString ConvertToSvg(const QByteArray& emf);

// An RGB colour (0x00BBGGRR) as the converter writes it in the SVG: "#RRGGBB".
std::string SvgColor(TColor c);

}  // namespace emf_checks
