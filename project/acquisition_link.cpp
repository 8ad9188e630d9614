#include "project/acquisition_link.h"

namespace {

class TNullAcquisitionLink : public IAcquisitionLink {
public:
  bool ResaveWithTools(const QString&) override { return false; }
  void FileSaved(const QString&) override {}
};

IAcquisitionLink* registeredLink = nullptr;

}  // namespace

void SetAcquisitionLink(IAcquisitionLink* link) { registeredLink = link; }

IAcquisitionLink& AcquisitionLink() {
  static TNullAcquisitionLink none;
  return registeredLink ? *registeredLink : none;
}
