/*
 * Carries what pictures of every format share: loading and saving whole files around the stream
 * methods a format class supplies, and assignment, which tries a same-class copy, then a
 * conversion by the source, then throws. Both hooks answer false by default.
 */
#include "platform/ui/graphic.h"

#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap_stream.h"

#include <new>

void TGraphic::LoadFromFile(const QString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  try {
    LoadFromStream(stream);
    // Reached only when the load did not throw, so a failed load keeps the stamp of the file read
    // before.
    loadedFrom_ = stream.Opened();
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic(fileName.toStdString() + ": " + e.what(), e.what());
  } catch (const EReadError&) {
    const std::string reason = "the picture ends early";
    throw EInvalidGraphic(fileName.toStdString() + ": " + reason, reason);
  } catch (const std::bad_alloc& e) {
    // A picture too large for the memory there is: told, as a picture that
    // cannot be read, never left to end the program.
    const std::string reason = FailureReason(e).toStdString();
    throw EInvalidGraphic(fileName.toStdString() + ": " + reason, reason);
  }
}

void TGraphic::SaveToFile(const QString& fileName) {
  WriteFileReplacing(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TGraphic::Assign(const TGraphic& source) {
  if (&source == this) return;
  // Classes are compared by the address of their TGraphicClass. A refused copy still goes on to
  // AssignTo.
  if (&source.ClassType() == &ClassType() && AssignSame(source)) return;
  if (source.AssignTo(*this)) return;
  RaiseAssignError(source.ClassName(), ClassName());
}

bool TGraphic::AssignTo(TGraphic&) const { return false; }

bool TGraphic::AssignSame(const TGraphic&) { return false; }
