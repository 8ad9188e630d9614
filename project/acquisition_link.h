#pragma once
// What the planning program asks of the acquisition program over the
// copy-data link, as the project windows need it: re-saving a data file with
// the tool chain lying beside it, and the news that a data file was saved.
//
// The null link (nothing registered) sends nothing and answers that no file
// was re-saved, so a batch run leaves each file with its tool chain only.
//
// User-interface thread only.

#include <QString>

class IAcquisitionLink {
public:
  virtual ~IAcquisitionLink() = default;
  // Has the acquisition program open fileName, run the tool chain beside it
  // and save it (code 103). Starts the program and waits for its window when it
  // is not running, serving messages meanwhile; returns once the program has
  // re-saved the file: true, or false when it did not come up or did not save.
  virtual bool ResaveWithTools(const QString& fileName) = 0;
  // Tells the acquisition program that fileName was saved here (code 300).
  virtual void FileSaved(const QString& fileName) = 0;
};

// Registers the link (nullptr: none). Not owned.
void SetAcquisitionLink(IAcquisitionLink* link);
// The registered link, or the null one.
IAcquisitionLink& AcquisitionLink();
